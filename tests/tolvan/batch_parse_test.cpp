// The parse pass: header and body states, header values that carry over,
// the Newsgroups split and the 126-character reads.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <random>

#include "common/text.h"
#include "platform/text_reader.h"
#include "tests/support/failing_calls.h"
#include "tests/support/test_support.h"
#include "tolvan/batch_parse.h"

namespace {

// Renders each article as "from|subject|date|group,group|body".
class Recorder : public tolvan::ArticleSink {
 public:
  void begin_body() override {
    // Together with the checks below, this proves that bodies never nest and that no line arrives
    // outside a body.
    EXPECT_FALSE(open_);
    open_ = true;
    body_.clear();
  }
  void body_line(std::string_view line) override {
    EXPECT_TRUE(open_);
    // Lines come with their line ends, so joining them gives the body as the parser passed it on.
    body_.append(line);
  }
  void end_body(const tolvan::ArticleHeader& h) override {
    EXPECT_TRUE(open_);
    open_ = false;
    std::string groups;
    for (const auto& g : h.newsgroups) groups += (groups.empty() ? "" : ",") + g;
    articles.push_back(h.fromname + "|" + h.subject + "|" + h.datestr + "|" + groups + "|" + body_);
  }
  std::vector<std::string> articles;

 private:
  bool open_ = false;
  std::string body_;
};

// The two numbers need not agree: count is of separators, while an article is recorded only once
// its body has opened and ended. A separator with headers but no blank line adds to count alone.
struct Parsed {
  std::vector<std::string> articles;
  long count = 0;
};

Parsed parse(const std::string& batch, tolvan::ArticleHeader header = {}) {
  test_support::TempDir dir;
  test_support::write_file(dir / "D.DAT", batch);
  auto in = dos::TextReader::open(test_support::plain_names(), dir / "D.DAT");
  Parsed p;
  p.count = tolvan::count_articles(*in);
  EXPECT_TRUE(in->rewind());
  Recorder r;
  EXPECT_TRUE(tolvan::parse_batch(*in, header, r));
  p.articles = r.articles;
  return p;
}

using List = std::vector<std::string>;
using namespace std::string_literals;

TEST(BatchParse, Articles) {
  // The name, colon and blank take 8 characters, and 118 more fill one read exactly, leaving the
  // LF to be read alone.
  const std::string h126 = "X-Long: " + std::string(118, 'x');  // 126 characters
  // As many one-letter names as one read holds: 57.
  const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  // The prefix takes 12 characters and each name with its comma 2, so 12 + 57 * 2 = 126. All 57
  // names are thus seen in one read, and the limit of 50 is what drops the last seven.
  std::string many = "Newsgroups: ";
  std::string fifty_joined;
  for (int i = 0; i < 57; ++i) {
    many += letters.substr(i, 1) + ",";
    if (i < 50) {
      if (i > 0) fifty_joined += ',';
      fifty_joined += letters[i];
    }
  }
  ASSERT_EQ(many.size(), 126u);

  struct BatchCase {
    const char* what;
    std::string batch;
    long count;
    List articles;
  };
  // Many cases turn on the read limit of 126 characters. A line of just that length leaves its LF
  // for the next read, which then counts as the blank line and opens the body. A Newsgroups line
  // with 12 + 110 characters has room for 4 more, so ,second is cut to ,sec. Header values begin
  // two places after the name, at the character past the colon and its blank: From:John gives ohn.
  // Values not set again stay from the article before.
  const BatchCase cases[] = {
      {"two articles",
       "#! rnews 50\nFrom: ann\nSubject: one\nDate: Mon\nNewsgroups: a.b,c.d\nPath: x\n\nline 1\n\nline 3\n"
       "#! rnews 20\nSubject: two\n\nbody 2\n",
       2,
       {"ann|one|Mon|a.b,c.d|line 1\n\nline 3\n", "ann|two|Mon|a.b,c.d|body 2\n"}},
      {"CR LF lines read as LF lines",
       "#! rnews 5\r\nFrom: ann\r\nNewsgroups: a\r\n\r\nx\r\ny\r\n",
       1,
       {"ann|||a|x\ny\n"}},
      {"Ctrl-Z ends the batch", "#! rnews 1\n\nx\n\x1ay\n#! rnews 1\n\nz\n", 1, {"||||x\n"}},
      {"blanks alone are no blank line", "#! rnews 1\n  \nFrom: b\n\nx\n", 1, {"b||||x\n"}},
      {"a 126-character line, then its line end alone opens the body",
       "#! rnews 1\n" + h126 + "\nFrom: body\n\nx\n",
       1,
       {"||||From: body\n\nx\n"}},
      {"a long Newsgroups line: only its first read is split",
       "#! rnews 1\nNewsgroups: " + std::string(110, 'n') + ",second,third\nFrom: a\n\nx\n",
       1,
       {"a|||" + std::string(110, 'n') + ",sec|x\n"}},
      {"the rest of a long Newsgroups line alone is a blank line",
       "#! rnews 1\nNewsgroups: " + std::string(114, 'n') + "\nFrom: body\n",
       1,
       {"|||" + std::string(114, 'n') + "|From: body\n"}},
      {"Newsgroups delimiters", "#! rnews 1\nNewsgroups: a,b, c\n\nx\n", 1, {"|||a,b,c|x\n"}},
      {"CR bytes inside values go as everywhere",
       "#! rnews 1\r\nSubject: a\rb\r\nNewsgroups: c\r,d\r\r\n\r\nx\r\n",
       1,
       {"|ab||c,d|x\n"}},
      {"trailing comma and blank", "#! rnews 1\nNewsgroups: a, \n\nx\n", 1, {"|||a|x\n"}},
      {"tab is part of a name", "#! rnews 1\nNewsgroups: a\tb,c\n\nx\n", 1, {"|||a\tb,c|x\n"}},
      {"no names",
       "#! rnews 1\nNewsgroups: a\n\nx\n#! rnews 1\nNewsgroups: , ,\n\ny\n#! rnews 1\nNewsgroups:\n\nz\n",
       3,
       {"|||a|x\n", "||||y\n", "||||z\n"}},
      {"57 names keep 50",
       "#! rnews 1\n" + many + "\nFrom: body\n",
       1,
       {"|||" + fifty_joined + "|From: body\n"}},
      {"header names in any case; value one after the colon",
       "#! rnews 1\nFROM: A\nsubject: s\nDATE: d\nnewsgroups: g\nFrom:John\n\nx\n",
       1,
       {"ohn|s|d|g|x\n"}},
      {"value of a line that ends early", "#! rnews 1\nFrom: a\nFrom:\nSubject:\n\nx\n", 1, {"||||x\n"}},
      {"values keep 79 characters",
       "#! rnews 1\nSubject: " + std::string(100, 's') + "\n\nx\n",
       1,
       {"|" + std::string(79, 's') + "|||x\n"}},
      {"separator in capitals; without its blank it is text",
       "#! RNEWS 3\nFrom: a\n\nx\n#!rnews\n#! Rnews\n#!rnews\nFrom: b\n\ny\n",
       2,
       {"a||||x\n#!rnews\n", "b||||y\n"}},
      {"a body opened straight after the separator keeps earlier values",
       "#! rnews 1\nFrom: a\nSubject: s\n\nx\n#! rnews 1\n\ny\n",
       2,
       {"a|s|||x\n", "a|s|||y\n"}},
      {"header lines without a blank line make no article; their values carry",
       "#! rnews 1\nFrom: lost\nSubject: kept\n#! rnews 1\nFrom: b\n\ny\n",
       2,
       {"b|kept|||y\n"}},
      {"a body line that starts an article ends the body; the next line is a header",
       "#! rnews 1\n\nx\n#! rnews 1 trailing\nFrom: c\n\nz\n",
       2,
       {"||||x\n", "c||||z\n"}},
      {"last line without a line end belongs to the body", "#! rnews 1\n\nx\nlast", 1, {"||||x\nlast"}},
      {"no blank line: no article", "#! rnews 1\nFrom: a\nSubject: b\n", 1, {}},
      {"empty batch", "", 0, {}},
      {"a body line ends at a NUL, line end included", "#! rnews 1\n\nab\0cd\nef\n"s, 1, {"||||abef\n"}},
      {"a header value ends at a NUL", "#! rnews 1\nFrom: ab\0cd\n\nx\n"s, 1, {"ab||||x\n"}},
      {"a NUL inside the separator makes it a body line, cut there",
       "#! rnews 1\n\nx\n#! rn\0ews 1\ny\n"s,
       1,
       {"||||x\n#! rny\n"}},
      {"a NUL after the separator leaves it a separator",
       "#! rnews\0 1\n\nx\n#! rnews 1\0\n\ny\n"s,
       2,
       {"||||x\n", "||||y\n"}},
      {"fewer names, then more, than the article before",
       "#! rnews 1\nNewsgroups: a,b,c\n\nx\n#! rnews 1\nNewsgroups: " + std::string(40, 'd') +
           "\n\ny\n#! rnews 1\nNewsgroups: e,f\n\nz\n",
       3,
       {"|||a,b,c|x\n", "|||" + std::string(40, 'd') + "|y\n", "|||e,f|z\n"}},
  };
  for (const BatchCase& c : cases) {
    Parsed p = parse(c.batch);
    EXPECT_EQ(p.count, c.count) << c.what;
    EXPECT_EQ(p.articles, c.articles) << c.what;
  }
}

// The count is of the reads that begin with "#! rnews", whatever lies
// between them, also where a read begins other than after an LF.
TEST(BatchParse, CountIsOfTheReadsThatBeginAnArticle) {
  // Fills one read exactly, so whatever follows it begins a new read without an LF before it.
  const std::string line126(126, 'x');
  struct {
    const char* what;
    std::string batch;
    long count;
  } cases[] = {
      {"line starts", "#! rnews 1\nx\n#! rnews 2\n", 2},
      {"letter case", "#! RNEWS 1\n#! rNeWs\n", 2},
      {"inside a line", "x#! rnews 1\n #! rnews\n", 0},
      {"the second read of a long line", line126 + "#! rnews 1\n", 1},
      {"inside the second read", line126 + "x#! rnews 1\n", 0},
      {"the third read", line126 + line126 + "#! rnews 1\n", 1},
      {"after the LF alone of a 126-character line", line126 + "\n#! rnews 1\n", 1},
      {"made by a dropped CR", "#!\r rnews 1\n\r#! rn\r\rews\n", 2},
      {"CRs that make a long line short", std::string(200, '\r') + "#! rnews\n", 1},
      {"after a Ctrl-Z", "#! rnews 1\n\x1a#! rnews 2\n", 1},
      {"cut short by the end", "x\n#! rnew", 0},
      {"other lines that begin with #", "#!rnews\n# rnews\n##! rnews\n#! rnews\n", 1},
      {"at the second read's start", std::string(65535, 'a') + "\n#! rnews 1\n", 1},
      {"over the second read's start", std::string(65530, 'a') + "\n#! rnews 1\n", 1},
  };
  // The whole parse runs on these batches too, but only the count is compared.
  for (const auto& c : cases) EXPECT_EQ(parse(c.batch).count, c.count) << c.what;
}

// A "#! rnews" line that lies across a 256-byte boundary or the end of a
// read (64 KB), or starts or ends right at one, with LF or CR LF line ends,
// is counted and starts its article.
TEST(BatchParse, AnArticleLineAcrossABoundaryStartsItsArticle) {
  for (const std::size_t boundary : {std::size_t{256}, std::size_t{4096}, std::size_t{65536}}) {
    for (const std::string eol : {"\n", "\r\n"}) {
      for (std::size_t before = 0; before <= 12; ++before) {
        SCOPED_TRACE(std::to_string(boundary) + (eol.size() == 2 ? " CR LF " : " LF ") +
                     std::to_string(before));
        // The second article's "#! rnews" starts `before` bytes before the
        // boundary, after lines of filler in the first one's body.
        std::string batch = "#! rnews 1" + eol + eol + "first" + eol;
        const std::size_t at = boundary - before;
        while (batch.size() + 61 + eol.size() < at) batch += std::string(60, 'f') + eol;
        batch += std::string(at - batch.size() - eol.size(), 'g') + eol;
        ASSERT_EQ(batch.size(), at);
        batch += "#! rnews 2" + eol + "Subject: second" + eol + eol + "body" + eol;
        const Parsed p = parse(batch);
        EXPECT_EQ(p.count, 2);
        ASSERT_EQ(p.articles.size(), 2u);
        EXPECT_EQ(p.articles[1], "|second|||body\n");
      }
    }
  }
}

TEST(BatchParse, ValuesCarryIntoTheNextBatch) {
  tolvan::ArticleHeader h;
  h.fromname = "earlier";
  h.newsgroups = {"g"};
  // The sender and the group come from the header passed in, the subject from the batch, and the
  // date is empty in both.
  EXPECT_EQ(parse("#! rnews 1\nSubject: s\n\nx\n", h).articles, List{"earlier|s||g|x\n"});
}

// A read that fails is not the end of the batch: the pass says so.
TEST(BatchParse, ReadFailureIsReported) {
  test_support::TempDir dir;
  const int saved = ::dup(0);
  const int d = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);  // reads fail with EISDIR
  ASSERT_GE(d, 0);
  ASSERT_EQ(::dup2(d, 0), 0);
  auto in = dos::TextReader::standard_input(test_support::plain_names().calls());
  tolvan::ArticleHeader h;
  Recorder r;
  const bool ok = tolvan::parse_batch(*in, h, r);
  ::dup2(saved, 0);
  ::close(saved);
  ::close(d);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(in->failed());
  EXPECT_TRUE(r.articles.empty());
}

}  // namespace

namespace {

// The names of a Newsgroups line as the rule gives them: the line from its
// 13th character split at every run of commas and blanks (as strtok
// splits), each name cut at its LF and to its width, the empty ones
// dropped, the first kMaxGroups kept.
std::vector<std::string> reference_groups(std::string_view line) {
  std::vector<std::string> groups;
  std::string_view list = line.size() > 12 ? line.substr(12) : std::string_view();
  drell::split_tokens(list, ", ", list.size(), [&](std::string_view token) {
    std::string_view name = token.substr(0, token.find('\n'));
    if (!name.empty() && groups.size() < tolvan::kMaxGroups)
      groups.emplace_back(name.substr(0, tolvan::kGroupWidth));
  });
  return groups;
}

// The split against the rule, on lines as a batch's reads give them (126 characters at most, an LF only at
// the end): names of every length about a block's, delimiters in runs, tabs and dots.
TEST(BatchParse, NewsgroupsSplitAsTheRuleSplits) {
  // The fixed seed gives the same lines on every run, so a failure can be repeated.
  std::mt19937 rng(126);
  const std::string alphabet = "abc.,  \t-";
  // One header serves all the lines, so names left over from a longer list before would show as a
  // mismatch.
  tolvan::ArticleHeader header;
  for (int i = 0; i < 20000; ++i) {
    // The second form ends at the colon, one character short of the 12 that are skipped.
    std::string line = i % 2 ? "Newsgroups: " : "NEWSGROUPS:";
    const std::size_t size = rng() % 120;
    while (line.size() < size) {
      // A third of the steps add a run of up to 39 letters, to reach long names that single
      // characters would hardly build; a run of length 0 changes nothing.
      if (rng() % 3 == 0) {
        line += std::string(rng() % 40, 'n');
      } else {
        line += alphabet[rng() % alphabet.size()];
      }
    }
    // The last piece may carry the line past the size drawn, up to 157 characters, so it is cut to
    // what one read can hold.
    line = line.substr(0, tolvan::kBatchLineLimit - 1);
    // About a quarter of the lines go without an LF, as the first read of a long line does.
    if (rng() % 4 != 0) line += '\n';
    tolvan::apply_header_line(line, header);
    ASSERT_EQ(header.newsgroups, reference_groups(line)) << line;
  }
}

}  // namespace
