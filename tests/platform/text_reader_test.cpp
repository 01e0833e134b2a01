#include "platform/text_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/ascii.h"
#include "tests/support/failing_calls.h"
#include "tests/support/plain_lines.h"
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

// Bytes read with a limit, and the lines they give.
struct LineCase {
  const char* name;
  std::string bytes;
  std::size_t limit;
  Lines lines;
};

std::vector<std::string> lines_of(const std::string& bytes, std::size_t limit) {
  TempDir dir;
  write_file(dir / "F.TXT", bytes);
  auto in = dos::TextReader::open(test_support::plain_names(), dir / "F.TXT");
  EXPECT_NE(in, nullptr);
  if (!in) return {};
  auto lines = all_lines(*in, limit);
  EXPECT_FALSE(in->failed());
  // The same lines left in place.
  EXPECT_TRUE(in->rewind());
  Lines in_place;
  std::string_view view;
  while (in->next_line(view, limit)) in_place.emplace_back(view);
  EXPECT_FALSE(in->failed());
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
  const LineCase cases[] = {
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
  auto in = dos::TextReader::open(test_support::plain_names(), dir / "F.TXT");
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
  auto in = dos::TextReader::open(test_support::plain_names(), dir / "SUB\\TAMB.INI");
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(all_lines(*in, 254), (Lines{"x\n"}));
  EXPECT_EQ(dos::TextReader::open(test_support::plain_names(), dir / "SUB"), nullptr);
  EXPECT_EQ(dos::TextReader::open(test_support::plain_names(), dir / "sub/"), nullptr);
  EXPECT_EQ(dos::TextReader::open(test_support::plain_names(), dir / "MISSING"), nullptr);
}

// The first read's bytes as the file holds them, and the lines after a
// skip over some of them.
TEST(TextReader, FirstReadLiesAsReadUntilALineIsTaken) {
  TempDir dir;
  const std::string bytes =
      "one\r\ntw\ro\r\nthree\x1a"
      "junk\r\n";
  write_file(dir / "F.TXT", bytes);
  for (std::size_t skip : {std::size_t{0}, std::size_t{5}, std::size_t{11}, std::size_t{16}, bytes.size()}) {
    SCOPED_TRACE(skip);
    auto in = dos::TextReader::open(test_support::plain_names(), dir / "F.TXT");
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
  auto in = dos::TextReader::open(test_support::plain_names(), dir / "BIG.TXT");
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
    auto in = dos::TextReader::standard_input(test_support::plain_names().calls());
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
  auto in = dos::TextReader::standard_input(test_support::plain_names().calls());
  std::string line;
  EXPECT_FALSE(in->read_line(line, 254));
  EXPECT_TRUE(in->failed());
}

// The lines read one by one with the limits given, until the end.
Lines reader_lines(dos::TextReader& in, const std::function<std::size_t()>& next_limit) {
  Lines lines;
  std::string_view line;
  while (in.next_line(line, next_limit())) lines.emplace_back(line);
  EXPECT_FALSE(in.failed());
  return lines;
}

// Random text of the kinds the readers meet and the cases that are hard on
// a reader: CR anywhere (before an LF, doubled, at a piece's end), NUL,
// an occasional Ctrl-Z, runs longer than any limit, and lines of every
// length about a read's size.
std::string random_text(std::mt19937& rng, std::size_t size) {
  std::string text;
  std::uniform_int_distribution<int> pick(0, 999);
  while (text.size() < size) {
    const int p = pick(rng);
    if (p < 600) {
      text += static_cast<char>('a' + p % 26);
    } else if (p < 760) {
      text += '\n';
    } else if (p < 860) {
      text += '\r';
    } else if (p < 890) {
      text += '\0';
    } else if (p < 940) {
      text += "#! rnews 12\n";
    } else if (p < 998) {
      // A line of a length near the limits and word sizes, CR LF ended.
      text += std::string(static_cast<std::size_t>(pick(rng) % 320), 'L') + "\r\n";
    } else if (p == 998) {
      text += std::string(static_cast<std::size_t>(pick(rng)) * 3, 'x');  // longer than any limit
    } else if (size < 5000) {
      text += '\x1a';  // big inputs are read to their end
    }
  }
  return text;
}

// Writes the bytes into a socket that keeps their division into packets:
// each read of the other end takes one, so a reader gets short reads of
// every size up to `largest`.
void send_in_packets(int fd, std::string bytes, std::uint32_t seed, std::size_t largest) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<std::size_t> size(1, largest);
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t n = std::min(size(rng), bytes.size() - at);
    if (::send(fd, bytes.data() + at, n, 0) != static_cast<ssize_t>(n)) break;
    at += n;
  }
  ::close(fd);
}

Lines lines_from_short_reads(const std::string& bytes, std::uint32_t seed, std::size_t limit) {
  int fds[2];
  EXPECT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds), 0);
  std::thread writer(send_in_packets, fds[1], bytes, seed, seed % 2 == 0 ? 70 : 9000);
  Lines lines;
  {
    StdinFrom in_place(fds[0]);
    auto in = dos::TextReader::standard_input(test_support::plain_names().calls());
    lines = reader_lines(*in, [&] { return limit; });
  }
  writer.join();
  return lines;
}

// The reader against the plain reading, on seeded random inputs, for every
// limit from 1 to 300, from a file (read again after a rewind) and from
// reads that return short.
TEST(TextReader, ReadsAsThePlainReadingForEveryLimit) {
  TempDir dir;
  std::mt19937 rng(8);
  for (std::uint32_t seed = 0; seed < 24; ++seed) {
    SCOPED_TRACE(seed);
    const std::size_t size = seed % 8 == 7 ? 140000 : 200 + seed * 150;
    const std::string bytes = random_text(rng, size);
    write_file(dir / "F.TXT", bytes);
    const std::size_t step = size > 5000 ? 37 : 1;
    for (std::size_t limit = 1; limit <= 300; limit += step) {
      SCOPED_TRACE(limit);
      auto fixed = [&] { return limit; };
      const Lines want = test_support::plain_lines(bytes, fixed);
      auto in = dos::TextReader::open(test_support::plain_names(), dir / "F.TXT");
      ASSERT_NE(in, nullptr);
      ASSERT_EQ(reader_lines(*in, fixed), want);
      ASSERT_TRUE(in->rewind());
      ASSERT_EQ(reader_lines(*in, fixed), want);
      if (limit % 23 == 1 || limit == 126 || limit == 254 || limit == 255) {
        ASSERT_EQ(lines_from_short_reads(bytes, seed, limit), want);
      }
    }
  }
}

// Readers that change the limit from read to read (a header read, then a
// body) get the lines of the plain reading all the same, and after a
// rewind the same again.
TEST(TextReader, ReadsAsThePlainReadingWhenTheLimitChanges) {
  TempDir dir;
  std::mt19937 rng(9);
  for (std::uint32_t seed = 0; seed < 16; ++seed) {
    SCOPED_TRACE(seed);
    const std::string bytes = random_text(rng, seed % 4 == 3 ? 70000 : 3000);
    write_file(dir / "F.TXT", bytes);
    std::mt19937 limits(seed);
    std::uniform_int_distribution<std::size_t> limit(1, 300);
    auto changing = [&] { return limit(limits); };
    const Lines want = test_support::plain_lines(bytes, changing);
    limit.reset();
    limits.seed(seed);
    auto in = dos::TextReader::open(test_support::plain_names(), dir / "F.TXT");
    ASSERT_NE(in, nullptr);
    ASSERT_EQ(reader_lines(*in, changing), want);
    ASSERT_TRUE(in->rewind());
    limits.seed(seed);
    limit.reset();
    ASSERT_EQ(reader_lines(*in, changing), want);
  }
}

// One CR, NUL or Ctrl-Z among lines of letters, at each place about the
// end of a read (64 KB), with and without a CR before it: the lines are
// those of the plain reading, wherever the byte lies.
TEST(TextReader, ReadsAByteToTranslateWhereverItLiesAboutAReadsEnd) {
  TempDir dir;
  std::string lines;
  for (std::size_t i = 0; lines.size() < 70000; ++i) lines += std::string(5 + i * 7 % 83, 'a') + "\n";
  for (std::size_t crs : {std::size_t{0}, std::size_t{1}}) {
    for (std::size_t read_end : {std::size_t{65536}}) {
      for (const char special : {'\r', '\0', '\x1a'}) {
        for (int d = -66; d <= 66; d += special == '\x1a' ? 5 : 1) {
          SCOPED_TRACE(std::to_string(crs) + " " + std::to_string(read_end) + " " + std::to_string(d) + " " +
                       std::to_string(int{special}));
          std::string bytes = lines.substr(0, read_end + 300);
          for (std::size_t i = 0; i < crs; ++i) bytes[100 + i * 50] = '\r';
          bytes[static_cast<std::size_t>(static_cast<long>(read_end) + d)] = special;
          write_file(dir / "F.TXT", bytes);
          auto in = dos::TextReader::open(test_support::plain_names(), dir / "F.TXT");
          ASSERT_NE(in, nullptr);
          auto limit = [] { return std::size_t{126}; };
          ASSERT_EQ(reader_lines(*in, limit), test_support::plain_lines(bytes, limit));
        }
      }
    }
  }
}

}  // namespace
