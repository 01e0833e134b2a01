/*
 * Follows a staged file from a temporary name in its target directory, through finish(), to
 * publish(), which gives it the final name or reports that the name is taken. The staged() helper
 * creates and fills the file; the tests then compare listings and contents to see what is left.
 */
#include "platform/staged_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/dir_search.h"
#include "tests/support/test_support.h"

namespace {

using test_support::list_dir;
using test_support::make_dirs;
using test_support::read_file;
using test_support::TempDir;
using test_support::write_file;
using Outcome = dos::StagedFile::Outcome;
using Strings = std::vector<std::string>;

// EXPECT, not ASSERT, because a fatal assertion needs a function returning void; on failure the
// result may be null, so callers check it.
std::unique_ptr<dos::StagedFile> staged(const std::string& dir, const std::string& bytes) {
  std::string why;
  auto f = dos::StagedFile::create(dir, ".stage-", why);
  EXPECT_NE(f, nullptr) << why;
  if (f) {
    EXPECT_TRUE(f->write(bytes));
  }
  return f;
}

TEST(StagedFile, IsHiddenUntilPublishedUnderItsName) {
  TempDir dir;
  make_dirs(dir / "spool");
  // Asked for as SPOOL, found as spool; path() below gives the spelling on disk.
  auto f = staged(dir / "SPOOL/", "whole batch");
  ASSERT_NE(f, nullptr);
  const auto names = list_dir(dir / "spool");
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0].substr(0, 7), ".stage-");
  dos::DirSearch search(dir / "spool/*");
  std::string found;
  EXPECT_FALSE(search.next(found));  // a search never yields it
  ASSERT_TRUE(f->finish());
  EXPECT_EQ(f->publish("A.DAT"), Outcome::kPublished);
  EXPECT_TRUE(f->published());
  EXPECT_EQ(f->path(), dir / "spool/A.DAT");
  EXPECT_EQ(list_dir(dir / "spool"), Strings{"A.DAT"});
  EXPECT_EQ(read_file(dir / "spool/A.DAT"), "whole batch");
  struct stat st;
  ASSERT_EQ(::stat((dir / "spool/A.DAT").c_str(), &st), 0);
  // The mask can only be read by setting it, so the lambda sets 0 and puts the old one back. With
  // mask 077 the expected mode is 0600, with 022 it stays 0640.
  EXPECT_EQ(
      st.st_mode & 0777, 0640u & ~[] {
        mode_t m = ::umask(0);
        ::umask(m);
        return m;
      }());
}

TEST(StagedFile, NeverReplacesAFileOfTheSameNameInAnyCase) {
  TempDir dir;
  write_file(dir / "b.dat", "first");
  auto f = staged(dir.path(), "second");
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->finish());
  EXPECT_EQ(f->publish("B.DAT"), Outcome::kExists);
  EXPECT_EQ(f->publish("b.dat"), Outcome::kExists);
  EXPECT_EQ(read_file(dir / "b.dat"), "first");
  // A refused publish leaves the staged file usable, so the same object can still take another
  // name.
  EXPECT_EQ(f->publish("C.DAT"), Outcome::kPublished);
  EXPECT_EQ(list_dir(dir.path()), (Strings{"C.DAT", "b.dat"}));
  EXPECT_EQ(read_file(dir / "C.DAT"), "second");
}

TEST(StagedFile, TwoAtOnceGetTwoNames) {
  TempDir dir;
  auto a = staged(dir.path(), "a");
  auto b = staged(dir.path(), "b");
  ASSERT_TRUE(a && b);
  EXPECT_NE(a->path(), b->path());
  ASSERT_TRUE(a->finish() && b->finish());
  EXPECT_EQ(a->publish("X.DAT"), Outcome::kPublished);
  EXPECT_EQ(b->publish("X.DAT"), Outcome::kExists);
  EXPECT_EQ(b->publish("Y.DAT"), Outcome::kPublished);
  EXPECT_EQ(read_file(dir / "X.DAT"), "a");
  EXPECT_EQ(read_file(dir / "Y.DAT"), "b");
}

TEST(StagedFile, OneNeverPublishedLeavesNothing) {
  TempDir dir;
  {
    auto f = staged(dir.path(), "half a batch");
    ASSERT_NE(f, nullptr);
  }
  {
    // finish() alone gives no final name, so leaving this scope must remove the file just as for
    // the unfinished one above.
    auto f = staged(dir.path(), "flushed, not named");
    ASSERT_TRUE(f && f->finish());
  }
  EXPECT_TRUE(list_dir(dir.path()).empty());
}

TEST(StagedFile, ADirectoryThatTakesNoFile) {
  TempDir dir;
  std::string why;
  EXPECT_EQ(dos::StagedFile::create(dir / "missing/", ".stage-", why), nullptr);
  EXPECT_EQ(why, "No such file or directory");
  write_file(dir / "file", "x");
  EXPECT_EQ(dos::StagedFile::create(dir / "file/", ".stage-", why), nullptr);
  EXPECT_EQ(why, "Not a directory");
}

}  // namespace
