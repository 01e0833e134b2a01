// A news batch cut into articles: the counting pass and the parse pass over
// the same file, as the news importer reads a data file.
//
// Checked: the text reader returns the file with its CR bytes dropped, up
// to its first Ctrl-Z, in reads of at most 126 characters; bodies open and
// close in turn, never more of them than "#! rnews" lines plus one; the
// count is of the reads that begin with "#! rnews", one by one; header
// values and body lines hold no NUL and keep to their widths; the bodies
// staged by runs of lines are the bytes staged line by line.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/rnews.h"
#include "common/text.h"
#include "fuzz/fuzz_support.h"
#include "platform/text_reader.h"
#include "platform/text_writer.h"
#include "tolvan/article_staging.h"
#include "tolvan/batch_parse.h"

namespace {

class CheckingSink : public tolvan::ArticleSink {
 public:
  void begin_body() override {
    fuzz::check(!open_, "a body opened inside a body");
    open_ = true;
  }
  void body_line(std::string_view line) override {
    fuzz::check(open_, "a body line outside a body");
    fuzz::check(line.size() <= tolvan::kBatchLineLimit, "a body line longer than one read");
    fuzz::check(fuzz::free_of(line, std::string_view("\0", 1)), "a body line holds a NUL");
    body_bytes += line.size();
  }
  void end_body(const tolvan::ArticleHeader& h) override {
    fuzz::check(open_, "a body ended that was not opened");
    open_ = false;
    ++bodies;
    for (const std::string* value : {&h.fromname, &h.subject, &h.datestr}) {
      fuzz::check(value->size() <= drell::kTextWidth, "a header value wider than its field");
      fuzz::check(fuzz::one_line_text(*value), "a header value holds NUL, CR or LF");
    }
    fuzz::check(h.newsgroups.size() <= tolvan::kMaxGroups, "more newsgroups than are kept");
    for (const std::string& g : h.newsgroups) {
      fuzz::check(!g.empty() && g.size() <= tolvan::kGroupWidth, "a newsgroup name empty or too wide");
      fuzz::check(fuzz::one_line_text(g) && fuzz::free_of(g, ", "), "a newsgroup name holds a delimiter");
    }
  }

  long bodies = 0;
  std::size_t body_bytes = 0;

 private:
  bool open_ = false;
};

// Stages each body as the importer does, into one file used again from
// body to body: the runs of lines together, or, without `by_runs`, one
// line at a time.  The bytes staged of every body are kept.
class StagingSink : public tolvan::ArticleSink {
 public:
  StagingSink(std::string name, bool by_runs) : name_(std::move(name)), by_runs_(by_runs) {}

  void begin_body() override {
    ::unlink(name_.c_str());
    dos::TextWriter::Outcome outcome = dos::TextWriter::Outcome::kFailed;
    dos::TextWriter::create_new_at(name_, outcome, writer_);
    fuzz::check(outcome == dos::TextWriter::Outcome::kCreated, "a staging file cannot be made");
    body_.start(*writer_);
  }
  void body_line(std::string_view line) override { fuzz::check(body_.line(line), "a staging write failed"); }
  void body_lines(std::string_view lines) override {
    if (by_runs_) {
      fuzz::check(body_.lines(lines), "a staging write failed");
    } else {
      ArticleSink::body_lines(lines);
    }
  }
  void end_body(const tolvan::ArticleHeader&) override {
    fuzz::check(writer_->close(), "a staging file cannot be closed");
    staged.push_back(fuzz::read_back(name_) + (body_.over() ? "|over" : "|within"));
  }

  std::vector<std::string> staged;

 private:
  std::string name_;
  bool by_runs_;
  std::unique_ptr<dos::TextWriter> writer_;
  tolvan::BodyStaging body_;
};

// The bodies staged by runs of lines are the bytes staged line by line,
// the cut at the body's limit included.
void check_staging(const std::string& name) {
  StagingSink runs(fuzz::private_dir() + "TMP0.$$$", true);
  StagingSink lines(fuzz::private_dir() + "TMP1.$$$", false);
  for (StagingSink* sink : {&runs, &lines}) {
    auto batch = dos::TextReader::open(name);
    fuzz::check(batch != nullptr, "the batch cannot be opened");
    tolvan::ArticleHeader header;
    fuzz::check(tolvan::parse_batch(*batch, header, *sink), "the parse of a regular file failed");
  }
  fuzz::check(runs.staged == lines.staged, "a body staged by runs differs from the same staged line by line");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string name = fuzz::private_dir() + "D0001.DAT";
  std::string_view input = fuzz::as_text(data, size);
  fuzz::write_whole(name, input);
  fuzz::check_text_reads(name, input, tolvan::kBatchLineLimit);

  auto batch = dos::TextReader::open(name);
  fuzz::check(batch != nullptr, "the batch cannot be opened");
  const long count = tolvan::count_articles(*batch);
  fuzz::check(batch->rewind(), "the batch cannot be rewound");
  long by_lines = 0;
  std::string_view line;
  while (batch->next_line(line, tolvan::kBatchLineLimit)) by_lines += drell::is_rnews_line(line);
  fuzz::check(count == by_lines, "the count differs from the reads that begin with \"#! rnews\"");
  fuzz::check(batch->rewind(), "the batch cannot be rewound");
  tolvan::ArticleHeader header;
  CheckingSink sink;
  fuzz::check(tolvan::parse_batch(*batch, header, sink), "the parse of a regular file failed");
  fuzz::check(count >= 0 && sink.bodies <= count + 1, "more bodies than \"#! rnews\" lines plus one");
  fuzz::check(sink.body_bytes <= size, "more body bytes than the batch holds");
  check_staging(name);
  return 0;
}
