#include "platform/text_writer.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <string>

#include "platform/console.h"
#include "tests/support/failing_calls.h"
#include "tests/support/test_support.h"

namespace {

using test_support::file_exists;
using test_support::make_dirs;
using test_support::read_file;
using test_support::TempDir;
using test_support::write_file;

using Outcome = dos::TextWriter::Outcome;

TEST(TextWriter, WritesLfAsCrLfAndCountsTheBytesInTheFile) {
  TempDir dir;
  Outcome outcome = Outcome::kFailed;
  auto w = dos::TextWriter::create_new(test_support::plain_names(), dir / "TMP1.$$$", outcome);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(outcome, Outcome::kCreated);
  EXPECT_TRUE(w->write("Subject: x\n\nbody"));
  EXPECT_EQ(w->size(), 18);
  EXPECT_TRUE(w->write(std::string(20000, 'z') + "\n"));  // past the buffer
  EXPECT_EQ(w->size(), 18 + 20002);
  EXPECT_TRUE(w->close());
  std::string bytes = read_file(dir / "TMP1.$$$");
  EXPECT_EQ(bytes, "Subject: x\r\n\r\nbody" + std::string(20000, 'z') + "\r\n");
  EXPECT_EQ(static_cast<std::int64_t>(bytes.size()), 18 + 20002);
}

TEST(TextWriter, EveryLfBecomesCrLfWhereverItStands) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"\n", "\r\n"},
      {"\n\n\n", "\r\n\r\n\r\n"},
      {"a\nb", "a\r\nb"},
      {"no line end", "no line end"},
      {"\r\n", "\r\r\n"},  // a CR written stays, and the LF still gets one
      {std::string("nul\0\n", 5), std::string("nul\0\r\n", 6)},
      {"end\n", "end\r\n"},
  };
  for (const auto& [text, bytes] : cases) {
    TempDir dir;
    Outcome outcome = Outcome::kFailed;
    auto w = dos::TextWriter::create_new(test_support::plain_names(), dir / "T", outcome);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->write(text));
    EXPECT_EQ(w->size(), static_cast<std::int64_t>(bytes.size()));
    EXPECT_TRUE(w->close());
    EXPECT_EQ(read_file(dir / "T"), bytes);
  }
}

TEST(ToDosText, EveryLfBecomesCrLf) {
  EXPECT_EQ(dos::to_dos_text(""), "");
  EXPECT_EQ(dos::to_dos_text("a\nb"), "a\r\nb");
  EXPECT_EQ(dos::to_dos_text("\n\n"), "\r\n\r\n");
  EXPECT_EQ(dos::to_dos_text("a\r\n"), "a\r\r\n");  // a CR already there stays
  std::string out = "kept\r\n";
  dos::append_dos_text(out, "x\n");
  EXPECT_EQ(out, "kept\r\nx\r\n");
}

TEST(TextWriter, NeverTakesANameThatExistsInAnyLetterCase) {
  TempDir dir;
  write_file(dir / "tmp1.$$$", "old");
  struct {
    const char* name;
  } cases[] = {{"tmp1.$$$"}, {"TMP1.$$$"}, {"Tmp1.$$$"}};
  for (const auto& c : cases) {
    Outcome outcome = Outcome::kCreated;
    EXPECT_EQ(dos::TextWriter::create_new(test_support::plain_names(), dir / c.name, outcome), nullptr)
        << c.name;
    EXPECT_EQ(outcome, Outcome::kExists) << c.name;
  }
  EXPECT_EQ(read_file(dir / "tmp1.$$$"), "old");
  EXPECT_FALSE(file_exists(dir / "TMP1.$$$"));
}

TEST(TextWriter, FailsWhereNoFileCanBeMade) {
  TempDir dir;
  Outcome outcome = Outcome::kCreated;
  EXPECT_EQ(dos::TextWriter::create_new(test_support::plain_names(), dir / "NODIR/TMP1.$$$", outcome),
            nullptr);
  EXPECT_EQ(outcome, Outcome::kFailed);
}

TEST(TextWriter, CreatesInTheResolvedDirectoryUnderTheNameAsBuilt) {
  TempDir dir;
  make_dirs(dir / "tmp");
  Outcome outcome = Outcome::kFailed;
  auto w = dos::TextWriter::create_new(test_support::plain_names(), dir / "TMP\\TMP2.$$$", outcome);
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->close());
  EXPECT_TRUE(file_exists(dir / "tmp/TMP2.$$$"));
}

// The expansion as the rule states it, a character at a time.
std::string dos_text_by_characters(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out.push_back('\r');
    out.push_back(c);
  }
  return out;
}

// The expansion gives the rule's bytes for texts of every mix and length,
// into a text and through the writer's buffer past its flushes.
TEST(ToDosText, GivesTheRuleForEveryText) {
  std::mt19937 rng(4);
  const std::string alphabet("ab\r\n\0", 5);
  TempDir dir;
  Outcome outcome = Outcome::kFailed;
  auto w = dos::TextWriter::create_new(test_support::plain_names(), dir / "T", outcome);
  ASSERT_NE(w, nullptr);
  std::string expected_file;
  for (int i = 0; i < 3000; ++i) {
    std::string text(rng() % (i % 100 == 0 ? 50000 : 200), 'x');
    for (char& c : text) c = alphabet[rng() % (1 + rng() % alphabet.size())];
    const std::string expected = dos_text_by_characters(text);
    EXPECT_EQ(dos::to_dos_text(text), expected);
    std::string out = "kept";
    dos::append_dos_text(out, text);
    EXPECT_EQ(out, "kept" + expected);
    EXPECT_TRUE(w->write(text));
    expected_file += expected;
    EXPECT_EQ(w->size(), static_cast<std::int64_t>(expected_file.size()));
  }
  EXPECT_TRUE(w->close());
  EXPECT_EQ(read_file(dir / "T"), expected_file);
}

}  // namespace

namespace {

// A write that fails (here the file size limit, EFBIG) makes every later
// write false, whether it would be buffered or not, and close() too;
// the lines written before the failure still count in size().  Run in a
// child, whose limit is its own; its exit status tells what it saw.
TEST(TextWriter, OnceAWriteHasFailedEveryLineAfterItFails) {
  TempDir dir;
  const std::string name = dir / "T";
  pid_t pid = ::fork();
  if (pid == 0) {
    dos::start_up();  // SIGXFSZ ignored: the write fails with EFBIG instead
    struct rlimit rl;
    rl.rlim_cur = rl.rlim_max = 1000;
    if (::setrlimit(RLIMIT_FSIZE, &rl) != 0) ::_exit(100);
    Outcome outcome = Outcome::kFailed;
    auto w = dos::TextWriter::create_new(test_support::plain_names(), name, outcome);
    if (!w) ::_exit(101);
    int status = 0;
    const std::string line(99, 'x');
    int lines = 0;
    while (w->write(line + "\n") && lines < 1000) ++lines;  // fails at the first flush
    if (lines == 1000) status |= 1;
    if (w->write("short\n")) status |= 2;
    if (w->write(std::string(60000, 'y'))) status |= 4;
    if (w->write("text\n")) status |= 8;
    if (w->close()) status |= 16;
    ::_exit(status);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
