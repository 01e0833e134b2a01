// Texts printed to standard output arrive whole and in order, mixed with
// the C library's own output, and are written when the library would have
// written them: held in the buffer of a fully buffered stream, at each line
// end of a line-buffered one, at once by an unbuffered one.
#include "platform/console.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "tests/support/test_support.h"

namespace {

using test_support::read_file;
using test_support::TempDir;

// Runs `body` in a child whose standard output goes to `file`, buffered
// as `mode` says; true when the child ended with status 0.
template <typename Body>
bool in_child(const std::string& file, int mode, Body body) {
  std::fflush(stdout);
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (std::freopen(file.c_str(), "w", stdout) == nullptr) ::_exit(2);
    if (mode != _IOFBF && std::setvbuf(stdout, nullptr, mode, 0) != 0) ::_exit(3);
    ::_exit(body() ? 0 : 1);
  }
  int status = 0;
  return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(Print, TextsOfEveryLengthArriveWholeAndInOrder) {
  TempDir dir;
  std::string expected;
  for (std::size_t n : {0, 1, 5, 60, 4095, 4096, 4097, 10000, 3, 70000, 2}) {
    expected += std::string(n, static_cast<char>('a' + n % 26)) + "|printf\n";
  }
  for (int mode : {_IOFBF, _IOLBF, _IONBF}) {
    SCOPED_TRACE(mode);
    const std::string file = dir / ("out" + std::to_string(mode));
    ASSERT_TRUE(in_child(file, mode, [] {
      for (std::size_t n : {0, 1, 5, 60, 4095, 4096, 4097, 10000, 3, 70000, 2}) {
        dos::print(std::string(n, static_cast<char>('a' + n % 26)));
        std::printf("|printf\n");
      }
      dos::flush_output();
      return true;
    }));
    EXPECT_EQ(read_file(file), expected);
  }
}

TEST(Print, WrittenWhenTheLibraryWouldWriteIt) {
  TempDir dir;
  struct Case {
    int mode;
    const char *first, *second;
    const char* written;  // in the file before the flush
  } cases[] = {
      {_IOFBF, "held\n", "held too\n", ""},
      {_IOLBF, "a line\n", "another\n", "a line\nanother\n"},
      {_IOLBF, "no line end", " yet", ""},
      {_IOLBF, "part of a line", " and its end\n", "part of a line and its end\n"},
      {_IONBF, "at once", " and again", "at once and again"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    const std::string file = dir / "out";
    ASSERT_TRUE(in_child(file, c.mode, [&] {
      std::fputs("x", stdout);  // the stream set up for writing first
      std::fflush(stdout);
      dos::print(c.first);
      dos::print(c.second);  // into a stream already written to
      std::string written = "x";
      written += c.written;
      const bool as_expected = read_file(file) == written;
      dos::flush_output();
      return as_expected;
    }));
    std::string all = "x";
    all += c.first;
    all += c.second;
    EXPECT_EQ(read_file(file), all);
  }
}

}  // namespace
