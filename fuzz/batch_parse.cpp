// A news batch cut into articles: the counting pass and the parse pass over
// the same file, as the news importer reads a data file.
//
// Checked: the text reader returns the file with its CR bytes dropped, up
// to its first Ctrl-Z, in reads of at most 126 characters; bodies open and
// close in turn, never more of them than "#! rnews" lines plus one; the
// count is of the reads that begin with "#! rnews", one by one; header
// values and body lines hold no NUL and keep to their widths.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/rnews.h"
#include "common/text.h"
#include "fuzz/fuzz_support.h"
#include "platform/text_reader.h"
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
  return 0;
}
