// The staging of article bodies: each line in DOS form, up to and including
// the line that takes the body over its limit.
#include "tolvan/article_staging.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/packet.h"
#include "platform/text_reader.h"
#include "platform/text_writer.h"
#include "tests/support/failing_calls.h"
#include "tests/support/test_support.h"
#include "tolvan/batch_parse.h"

namespace {

using test_support::read_file;
using test_support::TempDir;
using test_support::write_file;

// Stages each body to a file of its own, and keeps the lines it was given.
class StagingSink : public tolvan::ArticleSink {
 public:
  explicit StagingSink(const TempDir& dir) : dir_(dir) {}

  void begin_body() override {
    dos::TextWriter::Outcome outcome = dos::TextWriter::Outcome::kFailed;
    files.push_back(dir_ / (prefix_ + std::to_string(files.size())));
    writer_ = dos::TextWriter::create_new_at(test_support::plain_names().calls(), files.back(), outcome);
    ASSERT_EQ(outcome, dos::TextWriter::Outcome::kCreated);
    body_.start(*writer_);
    lines.emplace_back();
  }
  void body_line(std::string_view line) override {
    EXPECT_TRUE(body_.line(line));
    lines.back().emplace_back(line);
  }
  void end_body(const tolvan::ArticleHeader&) override {
    EXPECT_TRUE(writer_->close());
    over.push_back(body_.over());
  }

  std::vector<std::string> files;
  std::vector<std::vector<std::string>> lines;  // of each body
  std::vector<bool> over;

 private:
  const TempDir& dir_;
  std::string prefix_ = "B";
  std::unique_ptr<dos::TextWriter> writer_;
  tolvan::BodyStaging body_;
};

// A batch whose bodies hold what is hard on the staging: lines longer
// than a read, NUL, CR, Ctrl-Z (rarely, since it ends the batch), lines
// that begin with '#' but start no article, and bodies of every size
// about the limit, lines and runs ending right at it.
std::string random_batch(std::mt19937& rng) {
  std::string batch;
  std::uniform_int_distribution<int> pick(0, 999);
  const int articles = 1 + static_cast<int>(rng() % 6);
  for (int a = 0; a < articles; ++a) {
    batch += "#! rnews 1\nFrom: x\n\n";
    const std::size_t target = 31000 + rng() % 2400;  // staged bytes around the limit
    const bool small = rng() % 3 == 0;
    const std::size_t size = small ? rng() % 3000 : target - rng() % 2000;
    std::string body;
    while (body.size() < size) {
      const int p = pick(rng);
      if (p < 700) {
        body += std::string(rng() % 90, static_cast<char>('a' + p % 26)) + "\n";
      } else if (p < 800) {
        body += "\n";
      } else if (p < 850) {
        body += std::string(126 + rng() % 300, 'w') + (p % 2 ? "\n" : "");
      } else if (p < 880) {
        body += std::string(125 + rng() % 3, 'v') + "\n";
      } else if (p < 910) {
        body += "#not an article\n";
      } else if (p < 930) {
        body += std::string("nul\0in it\n", 10);
      } else if (p < 960) {
        body += "cr\r\nand\r\r\n";
      } else if (p < 961 && rng() % 20 == 0) {
        body += '\x1a';
      } else {
        body += "#! rnewsish\n";
      }
    }
    batch += body;
  }
  return batch;
}

// What the staging of a body leaves, by the rule: every line with each LF
// as CR LF, until the bytes staged are over the limit.
std::string staged_by_the_rule(const std::vector<std::string>& lines, bool& over) {
  std::string staged;
  over = false;
  for (const std::string& line : lines) {
    for (char c : line) {
      if (c == '\n') staged += '\r';
      staged += c;
    }
    over = static_cast<std::int64_t>(staged.size()) > drell::kMaxBody;
    if (over) break;
  }
  return staged;
}

TEST(BodyStaging, StagesEachLineInDosFormUpToTheOneThatTakesItOver) {
  TempDir dir;
  std::mt19937 rng(32000);
  for (int seed = 0; seed < 60; ++seed) {
    SCOPED_TRACE(seed);
    const std::string batch = random_batch(rng);
    write_file(dir / "D.DAT", batch);
    StagingSink sink(dir);
    auto in = dos::TextReader::open(test_support::plain_names(), dir / "D.DAT");
    ASSERT_NE(in, nullptr);
    tolvan::ArticleHeader header;
    ASSERT_TRUE(tolvan::parse_batch(*in, header, sink));
    for (std::size_t i = 0; i < sink.files.size(); ++i) {
      bool over = false;
      ASSERT_EQ(read_file(sink.files[i]), staged_by_the_rule(sink.lines[i], over)) << i;
      EXPECT_EQ(sink.over[i], over) << i;
      ::unlink(sink.files[i].c_str());
    }
  }
}

// At the limit exactly: a body of 32000 staged bytes is within it, one
// more line takes it over and is the last one staged.
TEST(BodyStaging, TheLineThatTakesTheBodyOverIsTheLastStaged) {
  TempDir dir;
  const std::string line(98, 'x');  // 100 bytes staged with its CR LF
  std::string within;
  for (int i = 0; i < 320; ++i) within += line + "\n";
  struct {
    const char* what;
    std::string body;
    bool over;
    std::size_t staged;
  } cases[] = {
      {"32000 bytes", within, false, 32000},
      {"one byte more", within + "y", true, 32001},
      {"two lines more", within + "ab\ncd\n", true, 32004},
      {"an empty line more", within + "\n", true, 32002},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write_file(dir / "D.DAT", "#! rnews 1\n\n" + c.body);
    StagingSink sink(dir);
    auto in = dos::TextReader::open(test_support::plain_names(), dir / "D.DAT");
    ASSERT_NE(in, nullptr);
    tolvan::ArticleHeader header;
    ASSERT_TRUE(tolvan::parse_batch(*in, header, sink));
    ASSERT_EQ(sink.files.size(), 1u);
    EXPECT_EQ(sink.over, std::vector<bool>{c.over});
    EXPECT_EQ(read_file(sink.files[0]).size(), c.staged);
    ::unlink(sink.files[0].c_str());
  }
}

}  // namespace
