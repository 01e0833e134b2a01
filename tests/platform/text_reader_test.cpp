#include "platform/text_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

using test_support::TempDir;
using test_support::write_file;

// Every line that read_line gives with the limit, until the end.
std::vector<std::string> all_lines(dos::TextReader& in, std::size_t limit) {
  std::vector<std::string> lines;
  std::string line;
  while (in.read_line(line, limit)) lines.push_back(line);
  return lines;
}

using Lines = std::vector<std::string>;

std::vector<std::string> lines_of(const std::string& bytes, std::size_t limit) {
  TempDir dir;
  write_file(dir / "F.TXT", bytes);
  auto in = dos::TextReader::open(dir / "F.TXT");
  EXPECT_NE(in, nullptr);
  if (!in) return {};
  auto lines = all_lines(*in, limit);
  EXPECT_FALSE(in->failed());
  // The same lines left in place, in a buffer shared by readers.
  static dos::TextReader::Storage storage;
  auto shared = dos::TextReader::open(dir / "F.TXT", storage);
  EXPECT_NE(shared, nullptr);
  if (!shared) return {};
  Lines in_place;
  std::string_view view;
  while (shared->next_line(view, limit)) in_place.emplace_back(view);
  EXPECT_FALSE(shared->failed());
  EXPECT_EQ(in_place, lines);
  return lines;
}

TEST(TextReader, DropsEveryCrAndEndsAtTheFirstCtrlZ) {
  struct {
    const char* name;
    std::string bytes;
    Lines lines;
  } cases[] = {
      {"crlf", "one\r\ntwo\r\n", {"one\n", "two\n"}},
      {"cr inside a line", "a\rb\r\r\nc", {"ab\n", "c"}},
      {"lone cr line", "\r\r\n\r", {"\n"}},
      {"ctrl-z ends", "one\r\ntw\x1ao\r\nthree\r\n", {"one\n", "tw"}},
      {"ctrl-z first",
       "\x1a"
       "after\n",
       {}},
      {"second ctrl-z irrelevant",
       "a\x1a\x1a"
       "b",
       {"a"}},
      {"nul kept", std::string("a\0b\r\n", 5), {std::string("a\0b\n", 4)}},
      {"empty", "", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(lines_of(c.bytes, 254), c.lines) << c.name;
}

TEST(TextReader, LimitWorksAsFgetsWithABufferOfLimitPlusOne) {
  struct {
    const char* name;
    std::string bytes;
    std::size_t limit;
    Lines lines;
  } cases[] = {
      {"lf within limit", "abc\ndef\n", 4, {"abc\n", "def\n"}},
      {"lf just past limit", "abcd\n", 4, {"abcd", "\n"}},
      {"longer than limit", "abcdefghij\n", 4, {"abcd", "efgh", "ij\n"}},
      {"cr does not count", "ab\r\r\rcd\r\n", 4, {"abcd", "\n"}},
      {"no final lf", "abcdef", 4, {"abcd", "ef"}},
      {"limit one", "ab\n", 1, {"a", "b", "\n"}},
  };
  for (const auto& c : cases) EXPECT_EQ(lines_of(c.bytes, c.limit), c.lines) << c.name;
}

TEST(TextReader, LinesLongerThanOneReadChunkComeWhole) {
  // Well beyond the reader's internal 64 KB chunk, with CRs spread across
  // chunk boundaries.
  std::string body;
  for (int i = 0; i < 50000; ++i) body += "x\r";
  std::string bytes = body + "\r\n" + body + "tail";
  std::string expect(50000, 'x');
  EXPECT_EQ(lines_of(bytes, 1u << 20), (Lines{expect + "\n", expect + "tail"}));

  // And cut at the limit across chunks.
  std::string plain(200000, 'y');
  auto parts = lines_of(plain + "\n", 70000);
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(parts[0], std::string(70000, 'y'));
  EXPECT_EQ(parts[1], std::string(70000, 'y'));
  EXPECT_EQ(parts[2], std::string(60000, 'y') + "\n");
}

TEST(TextReader, CtrlZAfterTheFirstChunkEndsTheStream) {
  std::string bytes(100000, 'a');
  bytes += "\n\x1azzz\n";
  auto lines = lines_of(bytes, 1u << 20);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].size(), 100001u);
}

TEST(TextReader, RewindStartsOverEvenAfterCtrlZ) {
  TempDir dir;
  write_file(dir / "F.TXT", "one\r\ntwo\x1arest\n");
  auto in = dos::TextReader::open(dir / "F.TXT");
  ASSERT_NE(in, nullptr);
  std::string line;
  ASSERT_TRUE(in->read_line(line, 254));
  EXPECT_EQ(all_lines(*in, 254), (Lines{"two"}));
  ASSERT_TRUE(in->rewind());
  EXPECT_EQ(all_lines(*in, 254), (Lines{"one\n", "two"}));
}

TEST(TextReader, OpensByDosNameAndNotADirectory) {
  TempDir dir;
  write_file(dir / "sub/tamb.ini", "x\n");
  auto in = dos::TextReader::open(dir / "SUB\\TAMB.INI");
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(all_lines(*in, 254), (Lines{"x\n"}));
  EXPECT_EQ(dos::TextReader::open(dir / "SUB"), nullptr);
  EXPECT_EQ(dos::TextReader::open(dir / "sub/"), nullptr);
  EXPECT_EQ(dos::TextReader::open(dir / "MISSING"), nullptr);
  dos::TextReader::Storage storage;
  EXPECT_EQ(dos::TextReader::open(dir / "SUB", storage), nullptr);
  EXPECT_EQ(dos::TextReader::open(dir / "sub/", storage), nullptr);
  EXPECT_EQ(dos::TextReader::open(dir / "MISSING", storage), nullptr);
  auto shared = dos::TextReader::open(dir / "SUB\\TAMB.INI", storage);
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(all_lines(*shared, 254), (Lines{"x\n"}));
}

// The first read's bytes as the file holds them, and the lines after a
// skip over some of them.
TEST(TextReader, FirstReadLiesAsReadUntilALineIsTaken) {
  TempDir dir;
  const std::string bytes =
      "one\r\ntw\ro\r\nthree\x1a"
      "junk\r\n";
  write_file(dir / "F.TXT", bytes);
  dos::TextReader::Storage storage;
  for (std::size_t skip : {std::size_t{0}, std::size_t{5}, std::size_t{11}, std::size_t{16}, bytes.size()}) {
    SCOPED_TRACE(skip);
    auto in = dos::TextReader::open(dir / "F.TXT", storage);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->untaken(), bytes);
    in->skip_untaken(skip);
    EXPECT_EQ(in->untaken(), bytes.substr(skip));
    const Lines all = {"one\n", "two\n", "three"};
    const Lines after = skip == 0    ? all
                        : skip == 5  ? Lines{"two\n", "three"}
                        : skip == 11 ? Lines{"three"}
                                     : Lines{};
    EXPECT_EQ(all_lines(*in, 254), after);
    EXPECT_FALSE(in->failed());
  }
  // A file bigger than one read: the first read only.
  const std::string big(100000, 'x');
  write_file(dir / "BIG.TXT", big);
  auto in = dos::TextReader::open(dir / "BIG.TXT", storage);
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(in->untaken().size(), 65536u);
  in->skip_untaken(65530);
  std::string line;
  ASSERT_TRUE(in->read_line(line, 100));
  EXPECT_EQ(line, std::string(100, 'x'));
}

// Puts a descriptor in place of standard input for the life of the object.
class StdinFrom {
 public:
  explicit StdinFrom(int fd) : saved_(::dup(STDIN_FILENO)) {
    ::dup2(fd, STDIN_FILENO);
    ::close(fd);
  }
  ~StdinFrom() {
    ::dup2(saved_, STDIN_FILENO);
    ::close(saved_);
  }

 private:
  int saved_;
};

TEST(TextReader, StandardInputIsReadInTextModeAndStaysOpen) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const std::string bytes =
      "From: a\r\n\r\nbody\r\n\x1a"
      "junk";
  ASSERT_EQ(::write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::close(fds[1]);
  StdinFrom in_place(fds[0]);
  {
    auto in = dos::TextReader::standard_input();
    EXPECT_EQ(all_lines(*in, 254), (Lines{"From: a\n", "\n", "body\n"}));
    EXPECT_FALSE(in->failed());
    EXPECT_FALSE(in->rewind());  // a pipe cannot go back
  }
  EXPECT_NE(::fcntl(STDIN_FILENO, F_GETFD), -1);
}

TEST(TextReader, AReadErrorIsNotTheEndOfTheStream) {
  TempDir dir;
  int fd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);  // read() fails on it
  ASSERT_GE(fd, 0);
  StdinFrom in_place(fd);
  auto in = dos::TextReader::standard_input();
  std::string line;
  EXPECT_FALSE(in->read_line(line, 254));
  EXPECT_TRUE(in->failed());
}

}  // namespace
