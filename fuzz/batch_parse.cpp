// A news batch cut into articles: the counting pass and the parse pass over
// the same file, as the news importer reads a data file.
//
// Checked: the text reader returns the file with its CR bytes dropped, up
// to its first Ctrl-Z, in reads of at most 126 characters; bodies open and
// close in turn, never more of them than "#! rnews" lines plus one; the
// count is of the lines of a plain reading of the bytes that begin with
// "#! rnews"; header values and body lines hold no NUL and keep to their
// widths; each body is staged as its lines in DOS form, up to and
// including the line that takes it over the limit.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/packet.h"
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
// body to body, and checks each file against the body's lines staged by
// the rule: each LF as CR LF, until the bytes staged are over the limit.
class StagingSink : public tolvan::ArticleSink {
 public:
  explicit StagingSink(std::string name) : name_(std::move(name)) {}

  void begin_body() override {
    ::unlink(name_.c_str());
    dos::TextWriter::Outcome outcome = dos::TextWriter::Outcome::kFailed;
    writer_ = dos::TextWriter::create_new_at(fuzz::names().calls(), name_, outcome);
    fuzz::check(outcome == dos::TextWriter::Outcome::kCreated, "a staging file cannot be made");
    body_.start(*writer_);
    want_.clear();
    over_ = false;
  }
  void body_line(std::string_view line) override {
    fuzz::check(body_.line(line), "a staging write failed");
    for (char c : line) {
      if (over_) break;
      if (c == '\n') want_ += '\r';
      want_ += c;
    }
    over_ = static_cast<std::int64_t>(want_.size()) > drell::kMaxBody;
  }
  void end_body(const tolvan::ArticleHeader&) override {
    fuzz::check(writer_->close(), "a staging file cannot be closed");
    fuzz::check(body_.over() == over_, "a body said to be over the limit or not, wrongly");
    fuzz::check(fuzz::read_back(name_) == want_, "a body staged other than by the rule");
  }

 private:
  std::string name_;
  std::unique_ptr<dos::TextWriter> writer_;
  tolvan::BodyStaging body_;
  std::string want_;
  bool over_ = false;
};

// The lines of a plain reading of the batch that begin with "#! rnews":
// the bytes before the first Ctrl-Z with every CR dropped, cut after each
// LF and every kBatchLineLimit characters between.
long plain_count(std::string_view bytes) {
  std::string text;
  for (char c : bytes) {
    if (c == '\x1a') break;
    if (c != '\r') text += c;
  }
  long count = 0;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t n = 0;
    while (n < tolvan::kBatchLineLimit && at + n < text.size() && text[at + n] != '\n') ++n;
    if (n < tolvan::kBatchLineLimit && at + n < text.size()) ++n;
    count += drell::is_rnews_line(std::string_view(text).substr(at, n)) ? 1 : 0;
    at += n;
  }
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string name = fuzz::private_dir() + "D0001.DAT";
  std::string_view input = fuzz::as_text(data, size);
  fuzz::write_whole(name, input);
  fuzz::check_text_reads(name, input, tolvan::kBatchLineLimit);

  auto batch = dos::TextReader::open(fuzz::names(), name);
  fuzz::check(batch != nullptr, "the batch cannot be opened");
  const long count = tolvan::count_articles(*batch);
  fuzz::check(count == plain_count(input), "the count differs from the lines that begin with \"#! rnews\"");
  fuzz::check(batch->rewind(), "the batch cannot be rewound");
  tolvan::ArticleHeader header;
  CheckingSink sink;
  fuzz::check(tolvan::parse_batch(*batch, header, sink), "the parse of a regular file failed");
  fuzz::check(count >= 0 && sink.bodies <= count + 1, "more bodies than \"#! rnews\" lines plus one");
  fuzz::check(sink.body_bytes <= size, "more body bytes than the batch holds");
  StagingSink staging(fuzz::private_dir() + "TMP0.$$$");
  fuzz::check(batch->rewind(), "the batch cannot be rewound");
  fuzz::check(tolvan::parse_batch(*batch, header, staging), "the parse of a regular file failed");
  return 0;
}
