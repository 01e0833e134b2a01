// Staging the articles of a batch as it is cut (batch_parse.h): each body
// is written to a new temporary article file TMPn.$$$ (temp_name.h) in text
// mode, so its lines end in CR LF; an article of at most 32000 bytes is then
// posted from that file (article_post.h), which is deleted afterwards.  A
// larger article is skipped with "Message too big, skipping.", and its
// file stays until the sweep after the gateway.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/text_writer.h"
#include "tolvan/article.h"
#include "tolvan/batch_parse.h"
#include "tolvan/flush_list.h"
#include "tolvan/run_state.h"
#include "tolvan/temp_name.h"

namespace tolvan {

// The body lines of one article written to its file: each line in DOS
// text form until the body is over the limit (drell::kMaxBody), the line
// that takes it over included; after that nothing more, since the article
// is skipped and what the file holds is over the limit too.
class BodyStaging {
 public:
  void start(dos::TextWriter& writer) {
    writer_ = &writer;
    over_ = false;
  }
  // False when a write failed.
  bool line(std::string_view line);
  bool over() const { return over_; }

 private:
  dos::TextWriter* writer_ = nullptr;
  bool over_ = false;  // the body staged so far is over the limit
};

class ArticleStager : public ArticleSink {
 public:
  // Posts with what the run keeps in `st`; every packet file appended to is
  // noted in `touched`.  Stops the program (FatalError) when an article
  // file cannot be made, written or opened again.
  ArticleStager(RunState& st, FlushList& touched)
      : st_(st), touched_(touched), candidates_(temp_candidates(st.tmp_env, st.tempdir)) {}

  void begin_body() override;
  void body_line(std::string_view line) override;
  void end_body(const ArticleHeader& header) override;

 private:
  [[noreturn]] void cannot_open() const;
  [[noreturn]] void cannot_write() const;

  RunState& st_;
  FlushList& touched_;
  const std::vector<std::string> candidates_;  // where article files are made
  TempFile tmp_;                               // the article at hand
  BodyStaging body_;
};

}  // namespace tolvan
