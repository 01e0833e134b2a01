// The end of a file mapped for a walk, and the walk guarded against the
// file being cut short under it.
#include "platform/mapped_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>

#include "tests/support/failing_calls.h"
#include "tests/support/test_support.h"

namespace {

using test_support::read_file;
using test_support::TempDir;
using test_support::write_file;

// Mappings start on page boundaries, so offsets and sizes here are built from the page size of the
// running system.
const std::size_t kPage = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));

// The 26-letter cycle does not divide a power-of-two page size, so a view shifted by a page shows
// other letters. With 4096-byte pages, byte 0 is 'a' and byte 4096 is 'o', since 4096 % 26 is 14.
std::string pattern(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + i % 26);
  return s;
}

// Owns the descriptor and closes it at the end of the scope. It is opened for writing too because
// a test below shortens the file through it with ftruncate.
struct OpenFile {
  int fd;
  explicit OpenFile(const std::string& path) : fd(::open(path.c_str(), O_RDWR | O_CLOEXEC)) {}
  ~OpenFile() { ::close(fd); }
};

TEST(MappedFile, MapsFromThePageAtOrBelowTheStart) {
  TempDir dir;
  const std::string bytes = pattern(5 * kPage + 123);
  write_file(dir / "F", bytes);
  OpenFile f(dir / "F");
  // With 4096-byte pages the file has 20603 bytes. A start of 3 * 4096 + 7 = 12295 rounds down to
  // 12288, which leaves a view of 8315 bytes.
  for (std::uint64_t from : {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{kPage},
                             std::uint64_t{3 * kPage + 7}, std::uint64_t{bytes.size() - 1}}) {
    auto view = dos::MappedFile::map(test_support::plain_names().calls(), f.fd, from, bytes.size());
    ASSERT_NE(view, nullptr) << from;
    EXPECT_EQ(view->begin(), from - from % kPage);
    EXPECT_EQ(view->begin() + view->length(), bytes.size());
    EXPECT_EQ(std::string(view->bytes(), view->length()), bytes.substr(view->begin())) << from;
  }
}

TEST(MappedFile, NothingToMapIsNoMapping) {
  TempDir dir;
  write_file(dir / "EMPTY", "");
  write_file(dir / "F", "twelve bytes");
  OpenFile empty(dir / "EMPTY");
  OpenFile f(dir / "F");
  EXPECT_EQ(dos::MappedFile::map(test_support::plain_names().calls(), empty.fd, 0, 0), nullptr);
  EXPECT_EQ(dos::MappedFile::map(test_support::plain_names().calls(), f.fd, 12, 12), nullptr);
  // A start past the end must give no mapping either; the unsigned difference 12 - 20 would wrap
  // to a huge length.
  EXPECT_EQ(dos::MappedFile::map(test_support::plain_names().calls(), f.fd, 20, 12), nullptr);
  EXPECT_EQ(dos::MappedFile::map(test_support::plain_names().calls(), -1, 0, 12), nullptr);  // no file
  EXPECT_EQ(dos::MappedFile::map(test_support::plain_names().calls(), f.fd, 0, UINT64_MAX),
            nullptr);  // a size that does not fit
}

TEST(MappedFile, BytesLetGoReadAsTheFileStill) {
  TempDir dir;
  const std::string bytes = pattern(8 * kPage + 5);
  write_file(dir / "F", bytes);
  OpenFile f(dir / "F");
  auto view = dos::MappedFile::map(test_support::plain_names().calls(), f.fd, kPage + 3, bytes.size());
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(std::string(view->bytes(), view->length()), bytes.substr(kPage));
  // The offsets lie before the view, at its start, inside a page, at the file's end and beyond it.
  // After each release the whole view is compared, so pages already let go have to come back with
  // the file's bytes.
  for (std::uint64_t offset : {std::uint64_t{0}, std::uint64_t{kPage}, std::uint64_t{3 * kPage + 1},
                               std::uint64_t{bytes.size()}, std::uint64_t{bytes.size() + kPage}}) {
    view->release_before(offset);
    EXPECT_EQ(std::string(view->bytes(), view->length()), bytes.substr(kPage)) << offset;
  }
}

// A walk that touches every byte, as a byte sum.
struct Touch {
  const dos::MappedFile* view;
  // The volatile store makes the sum an observable result, so the compiler cannot drop the reads
  // that are meant to fault.
  volatile unsigned sum = 0;
  void operator()() {
    unsigned s = 0;
    for (std::size_t i = 0; i < view->length(); ++i) s += static_cast<unsigned char>(view->bytes()[i]);
    sum = s;
  }
};

// The same handler and flags; the C library adds a flag of its own
// (SA_RESTORER on Linux) to every action it installs.
bool same_action(const struct sigaction& a, const struct sigaction& b) {
  const int mine = SA_SIGINFO | SA_RESTART | SA_NODEFER | SA_RESETHAND | SA_ONSTACK;
  // The two handler fields may share storage, so SA_SIGINFO decides which of them is compared.
  return (a.sa_flags & mine) == (b.sa_flags & mine) &&
         ((a.sa_flags & SA_SIGINFO) ? a.sa_sigaction == b.sa_sigaction : a.sa_handler == b.sa_handler);
}

TEST(MappedFile, AWalkOverAFileCutShortIsCaughtAndTheActionRestored) {
  TempDir dir;
  const std::string bytes = pattern(6 * kPage);
  struct sigaction before;
  ASSERT_EQ(::sigaction(SIGBUS, nullptr, &before), 0);
  // Cut to nothing, to a page's end, inside a page, and not at all.
  for (std::size_t to : {std::size_t{0}, 2 * kPage, 2 * kPage + 100, bytes.size()}) {
    // Each round needs the full length again, because the round before may have cut the file.
    write_file(dir / "F", bytes);
    OpenFile f(dir / "F");
    auto view = dos::MappedFile::map(test_support::plain_names().calls(), f.fd, kPage + 1, bytes.size());
    ASSERT_NE(view, nullptr);
    // The cut comes after the mapping, so the view keeps its old length. Touching a page wholly
    // past the new end raises SIGBUS, while the rest of a partly filled last page still reads, as
    // zeros. A cut at 2 * kPage + 100 therefore faults first at 3 * kPage.
    ASSERT_EQ(::ftruncate(f.fd, static_cast<off_t>(to)), 0);
    Touch touch{view.get()};
    const dos::MappedFile::Walk walk = view->read_guarded(touch);
    EXPECT_EQ(walk, to == bytes.size() ? dos::MappedFile::Walk::read : dos::MappedFile::Walk::cut_short)
        << to;
    struct sigaction after;
    ASSERT_EQ(::sigaction(SIGBUS, nullptr, &after), 0);
    EXPECT_TRUE(same_action(before, after)) << to;
    EXPECT_EQ(read_file(dir / "F"), bytes.substr(0, to));
  }
}

// Written inside a signal handler, hence volatile sig_atomic_t.
volatile sig_atomic_t g_caught = 0;
void count_sigbus(int) { g_caught = g_caught + 1; }

TEST(MappedFile, ASigbusFromElsewhereGoesToTheActionBefore) {
  TempDir dir;
  write_file(dir / "F", pattern(kPage));
  OpenFile f(dir / "F");
  auto view = dos::MappedFile::map(test_support::plain_names().calls(), f.fd, 0, kPage);
  ASSERT_NE(view, nullptr);
  struct sigaction mine = {}, before;
  mine.sa_handler = count_sigbus;
  sigemptyset(&mine.sa_mask);
  // This must be in place before the guarded walk, since it is the action the guard has to pass a
  // foreign SIGBUS on to.
  ASSERT_EQ(::sigaction(SIGBUS, &mine, &before), 0);
  g_caught = 0;
  bool walked_on = false;
  auto walk = [&] {
    ::raise(SIGBUS);  // not a fault in the mapping
    walked_on = true;
  };
  // The raised signal reaches count_sigbus once and the walk then runs on to its end, so the
  // result is read and not cut_short.
  EXPECT_EQ(view->read_guarded(walk), dos::MappedFile::Walk::read);
  EXPECT_TRUE(walked_on);
  EXPECT_EQ(g_caught, 1);
  struct sigaction after;
  // One call puts the original action back and reports the one it replaces, which must be
  // count_sigbus again after the walk.
  ASSERT_EQ(::sigaction(SIGBUS, &before, &after), 0);
  EXPECT_TRUE(same_action(mine, after));
}

}  // namespace
