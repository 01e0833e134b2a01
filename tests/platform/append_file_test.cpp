#include "platform/append_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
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

// True when another open of the file can take the exclusive lock now.
bool lock_is_free(const std::string& host) {
  int fd = ::open(host.c_str(), O_RDONLY);
  if (fd < 0) return false;
  bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  ::close(fd);
  return free;
}

TEST(AppendFile, CreatesAMissingFileAndAppendsToAnExistingOne) {
  TempDir dir;
  make_dirs(dir / "net");
  {
    auto f = dos::AppendFile::open(test_support::plain_names(), dir / "NET/P28.NET");
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->created());
    EXPECT_EQ(f->host_path(), dir / "net/P28.NET");
    EXPECT_EQ(f->size(), 0);
    EXPECT_TRUE(f->write("one"));
    EXPECT_TRUE(f->commit(true));
  }
  {
    auto f = dos::AppendFile::open(test_support::plain_names(), dir / "NET\\p28.net");
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->created());
    EXPECT_EQ(f->host_path(), dir / "net/P28.NET");
    EXPECT_EQ(f->size(), 3);
    EXPECT_TRUE(f->write(std::string("\0\r\n", 3)));
    EXPECT_TRUE(f->commit(false));
  }
  EXPECT_EQ(read_file(dir / "net/P28.NET"), std::string("one\0\r\n", 6));
}

TEST(AppendFile, HoldsAnExclusiveLockUntilClosed) {
  TempDir dir;
  write_file(dir / "P.NET", "");
  auto f = dos::AppendFile::open(test_support::plain_names(), dir / "P.NET");
  ASSERT_NE(f, nullptr);
  EXPECT_FALSE(lock_is_free(dir / "P.NET"));
  EXPECT_TRUE(f->commit(false));
  EXPECT_TRUE(lock_is_free(dir / "P.NET"));
  f = dos::AppendFile::open(test_support::plain_names(), dir / "P.NET");
  ASSERT_NE(f, nullptr);
  f->abandon();
  EXPECT_TRUE(lock_is_free(dir / "P.NET"));
}

TEST(AppendFile, AbandonAndDestructionCutBackToTheSizeAtTheOpen) {
  TempDir dir;
  const std::string big(20000, 'b');  // more than is buffered: reaches the file
  write_file(dir / "P.NET", "keep");
  {
    auto f = dos::AppendFile::open(test_support::plain_names(), dir / "P.NET");
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->write(big));
    EXPECT_GT(f->size(), 4);
    f->abandon();
  }
  EXPECT_EQ(read_file(dir / "P.NET"), "keep");
  {
    auto f = dos::AppendFile::open(test_support::plain_names(), dir / "P.NET");
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->write(big));
    ASSERT_TRUE(f->write("small"));
  }  // neither committed nor abandoned
  EXPECT_EQ(read_file(dir / "P.NET"), "keep");
  EXPECT_TRUE(lock_is_free(dir / "P.NET"));
}

// Another program, heedless of the lock, cuts the file short while it is
// open: abandoning it, dropping the record, or destroying it, leaves the file as that program
// left it (with what reached it since), never grown back to the size at
// the open with zero bytes.
TEST(AppendFile, AFileCutShortMeanwhileIsNotGrownBack) {
  TempDir dir;
  const std::string name = dir / "P.NET";
  const std::string at_open(50000, 'k');
  struct CutCase {
    const char* what;
    std::string written;  // by this open, after the cut
    bool destroy;         // destroyed rather than abandoned
    std::string left;     // what the file then holds
    bool drop = false;    // the record dropped rather than the file abandoned
  };
  const CutCase cases[] = {
      {"abandoned, nothing written", "", false, "kept"},
      {"abandoned, a record still buffered", "small", false, "kept"},
      {"abandoned, a record that reached the file", std::string(10000, 'b'), false,
       "kept" + std::string(10000, 'b')},
      {"destroyed, a record still buffered", "small", true, "kept"},
      {"record dropped after it reached the file", std::string(10000, 'b'), false,
       "kept" + std::string(10000, 'b'), true},
  };
  for (const CutCase& c : cases) {
    write_file(name, at_open);
    auto f = dos::AppendFile::open(test_support::plain_names(), name);
    ASSERT_NE(f, nullptr) << c.what;
    if (c.drop) {
      ASSERT_TRUE(f->begin_record()) << c.what;
    }
    write_file(name, "kept");  // truncated and rewritten in place, same file
    if (!c.written.empty()) {
      ASSERT_TRUE(f->write(c.written)) << c.what;
    }
    if (c.drop) {
      EXPECT_FALSE(f->drop_record()) << c.what;  // nothing was cut back
      f->commit(false);
    } else if (c.destroy) {
      f.reset();
    } else {
      EXPECT_FALSE(f->abandon()) << c.what;  // nothing was cut back
    }
    const std::string now = read_file(name);
    EXPECT_EQ(now.size(), c.left.size()) << c.what;
    EXPECT_TRUE(now == c.left) << c.what;
    EXPECT_TRUE(lock_is_free(name)) << c.what;
  }
}

TEST(AppendFile, CannotOpenADirectoryOrInAMissingDirectory) {
  TempDir dir;
  make_dirs(dir / "net");
  EXPECT_EQ(dos::AppendFile::open(test_support::plain_names(), dir / "NET"), nullptr);
  EXPECT_EQ(dos::AppendFile::open(test_support::plain_names(), dir / "NOPE/P28.NET"), nullptr);
}

TEST(AppendFile, LinkToAMissingFileCreatesItsTarget) {
  TempDir dir;
  ASSERT_EQ(::symlink((dir / "target").c_str(), (dir / "P28.NET").c_str()), 0);
  auto f = dos::AppendFile::open(test_support::plain_names(), dir / "P28.NET");
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(f->created());
  EXPECT_TRUE(f->write("x"));
  EXPECT_TRUE(f->commit(true));
  EXPECT_EQ(read_file(dir / "target"), "x");
  // A link into a missing directory cannot be created.
  ASSERT_EQ(::symlink((dir / "nodir/t").c_str(), (dir / "P1.NET").c_str()), 0);
  EXPECT_EQ(dos::AppendFile::open(test_support::plain_names(), dir / "P1.NET"), nullptr);
}

TEST(AppendFile, FailingWritesOnAFullDeviceAreReported) {
  if (!file_exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  TempDir dir;
  ASSERT_EQ(::symlink("/dev/full", (dir / "P28.NET").c_str()), 0);
  auto f = dos::AppendFile::open(test_support::plain_names(), dir / "P28.NET");
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(f->write("small"));  // only buffered yet
  EXPECT_FALSE(f->commit(false));
  f = dos::AppendFile::open(test_support::plain_names(), dir / "P28.NET");
  ASSERT_NE(f, nullptr);
  EXPECT_FALSE(f->write(std::string(20000, 'x')));
  EXPECT_FALSE(f->write("more"));
  EXPECT_FALSE(f->commit(false));
}

// In a child below a file-size limit: a record that passes the limit is
// written short, and the file must be cut back to what it held before.
// The child's exit status tells what it saw: bit 0 the commit succeeded,
// bit 1 a write reported a failure, bit 2 the open failed.
int append_under_limit(const std::string& name, std::size_t record, rlim_t limit) {
  pid_t pid = ::fork();
  if (pid == 0) {
    dos::start_up();  // SIGXFSZ ignored: the write fails with EFBIG instead
    struct rlimit rl;
    rl.rlim_cur = rl.rlim_max = limit;
    if (::setrlimit(RLIMIT_FSIZE, &rl) != 0) ::_exit(100);
    auto f = dos::AppendFile::open(test_support::plain_names(), name);
    if (!f) ::_exit(4);
    int status = 0;
    if (!f->write(std::string(record, 'r'))) status |= 2;
    if (f->commit(false)) status |= 1;
    ::_exit(status);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(AppendFile, ShortWriteCutsTheFileBackAndFails) {
  TempDir dir;
  write_file(dir / "P.NET", std::string(60, 'o'));
  EXPECT_EQ(append_under_limit(dir / "P.NET", 100, 100), 0);  // fails at commit
  EXPECT_EQ(read_file(dir / "P.NET"), std::string(60, 'o'));
  EXPECT_EQ(append_under_limit(dir / "P.NET", 20000, 10000), 2);  // fails at the write
  EXPECT_EQ(read_file(dir / "P.NET"), std::string(60, 'o'));
  EXPECT_EQ(append_under_limit(dir / "P.NET", 40, 100), 1);  // fits
  EXPECT_EQ(read_file(dir / "P.NET").size(), 100u);
}

TEST(AppendFile, ReadsBackAndCutsBackBeforeWriting) {
  TempDir dir;
  write_file(dir / "P.NET", "0123456789");
  auto f = dos::AppendFile::open(test_support::plain_names(), dir / "P.NET");
  ASSERT_NE(f, nullptr);
  char buf[4];
  ASSERT_TRUE(f->read_at(3, buf, 4));
  EXPECT_EQ(std::string(buf, 4), "3456");
  EXPECT_FALSE(f->read_at(8, buf, 4));  // the file ends first
  ASSERT_TRUE(f->cut_back(6));
  EXPECT_EQ(f->size(), 6);
  ASSERT_TRUE(f->write(std::string(20000, 'x')));
  f->abandon();  // back to the size it was cut to
  EXPECT_EQ(read_file(dir / "P.NET"), "012345");
}

// What each refused call leaves in the file, and what the caller is told.
TEST(AppendFile, WhatIsReportedMatchesWhatIsLeft) {
  struct FaultCase {
    const char* what;
    bool test_support::FailingCalls::*fault;
    bool durable;
    bool committed;
    std::string left;
  };
  const std::string before = "before", record = "record";
  const FaultCase cases[] = {
      {"close fails after the sync: the record is whole and on disk", &test_support::FailingCalls::fail_close,
       true, true, before + record},
      {"close fails without a sync: the record is whole", &test_support::FailingCalls::fail_close, false,
       true, before + record},
      {"the sync fails: cut back", &test_support::FailingCalls::fail_fsync, true, false, before},
      {"the write fails: cut back", &test_support::FailingCalls::fail_write, false, false, before},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    write_file(dir / "P.NET", before);
    test_support::FailingCalls calls;
    auto f = dos::AppendFile::open(calls.names, dir / "P.NET");
    ASSERT_NE(f, nullptr);
    calls.*c.fault = true;
    EXPECT_TRUE(f->write(record));  // only buffered yet
    EXPECT_EQ(f->commit(c.durable), c.committed);
    EXPECT_EQ(read_file(dir / "P.NET"), c.left);
    EXPECT_TRUE(lock_is_free(dir / "P.NET"));
  }
}

TEST(AppendFile, FailedCutBackIsReported) {
  TempDir dir;
  write_file(dir / "P.NET", "keep");
  test_support::FailingCalls calls;
  auto f = dos::AppendFile::open(calls.names, dir / "P.NET");
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->write(std::string(20000, 'x')));  // reaches the file
  calls.fail_ftruncate = true;
  EXPECT_FALSE(f->abandon());
  EXPECT_EQ(read_file(dir / "P.NET").size(), 4u + 20000u);  // the part stays

  f = dos::AppendFile::open(calls.names, dir / "P.NET");
  ASSERT_NE(f, nullptr);
  EXPECT_FALSE(f->cut_back(4));
  EXPECT_EQ(f->size(), 4 + 20000);
  calls.fail_ftruncate = false;
  EXPECT_TRUE(f->abandon());
}

TEST(AppendFile, UnsyncedCommitUnlocksAndFlushesThroughItsDescriptorLater) {
  TempDir dir;
  test_support::FailingCalls calls;
  auto f = dos::AppendFile::open(calls.names, dir / "P1.NET");
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->write("packet"));
  auto written = f->commit_unsynced();
  ASSERT_NE(written, nullptr);
  EXPECT_TRUE(written->created());
  EXPECT_EQ(written->id(), f->id());
  EXPECT_TRUE(lock_is_free(dir / "P1.NET"));  // other writers go on meanwhile
  EXPECT_EQ(calls.fsyncs, 0);
  // The BBS collects the file before it is flushed: the flush still works.
  ASSERT_EQ(::rename((dir / "P1.NET").c_str(), (dir / "COLLECTED").c_str()), 0);
  EXPECT_TRUE(written->sync());
  EXPECT_EQ(calls.fsyncs, 2);  // the file and its directory
  EXPECT_EQ(read_file(dir / "COLLECTED"), "packet");
}

TEST(AppendFile, UnsyncedCommitThatCannotWriteCutsBack) {
  TempDir dir;
  write_file(dir / "P1.NET", "keep");
  test_support::FailingCalls calls;
  auto f = dos::AppendFile::open(calls.names, dir / "P1.NET");
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->write("packet"));
  calls.fail_write = true;
  EXPECT_EQ(f->commit_unsynced(), nullptr);
  EXPECT_EQ(read_file(dir / "P1.NET"), "keep");
}

TEST(AppendFile, FileThatMayNotBeReadIsStillAppendedTo) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may read any file";
  TempDir dir;
  write_file(dir / "DRELL.LOG", "line\r\n");
  ASSERT_EQ(::chmod((dir / "DRELL.LOG").c_str(), 0200), 0);
  auto f = dos::AppendFile::open(test_support::plain_names(), dir / "DRELL.LOG");
  ASSERT_NE(f, nullptr);
  char c;
  EXPECT_FALSE(f->read_at(0, &c, 1));
  EXPECT_TRUE(f->write("more\r\n"));
  EXPECT_TRUE(f->commit(false));
  ASSERT_EQ(::chmod((dir / "DRELL.LOG").c_str(), 0600), 0);
  EXPECT_EQ(read_file(dir / "DRELL.LOG"), "line\r\nmore\r\n");
}

}  // namespace

namespace {

// The storage and host path of a file closed go to the next one opened:
// files open at once, closed in any order and opened again, each keep
// their own name, lock and bytes.
TEST(AppendFile, FilesOpenAtOnceKeepTheirOwnStateWhateverOrderTheyCloseIn) {
  TempDir dir;
  make_dirs(dir / "net");
  const std::string names[] = {"NET/P1.NET", "NET/P2.NET", "NET/A-LONGER-NAME-THAN-THE-OTHERS.NET"};
  for (int round = 0; round < 6; ++round) {
    std::unique_ptr<dos::AppendFile> open[3];
    for (int i = 0; i < 3; ++i) {
      open[i] = dos::AppendFile::open(test_support::plain_names(), dir / names[i]);
      ASSERT_NE(open[i], nullptr);
      EXPECT_FALSE(lock_is_free(open[i]->host_path()));
      EXPECT_TRUE(open[i]->write(std::to_string(round) + names[i] + ";"));
    }
    for (int k = 0; k < 3; ++k) {
      const int i = (round + k * (round % 2 == 0 ? 1 : 2)) % 3;  // a different order each round
      EXPECT_TRUE(open[i]->commit(false));
      open[i].reset();
    }
  }
  for (const std::string& name : names) {
    std::string expected;
    for (int round = 0; round < 6; ++round) expected += std::to_string(round) + name + ";";
    std::string host = name;
    host.replace(0, 3, "net");
    EXPECT_EQ(read_file(dir / host), expected);
  }
}

}  // namespace
