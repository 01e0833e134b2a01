// Operations on whole files and directories by name.
#include "platform/file_ops.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/failing_calls.h"
#include "tests/support/test_support.h"

namespace {

using test_support::file_exists;
using test_support::TempDir;
using test_support::write_file;

TEST(RemoveFile, DeletesByDosNameAndReportsFailure) {
  TempDir dir;
  write_file(dir / "spool/d.dat", "x");
  // The stored name is lower case with a slash and the argument is upper case with a backslash, so
  // success depends on the DOS name lookup and not on a literal host path.
  EXPECT_TRUE(dos::remove_file(test_support::plain_names(), dir / "SPOOL\\D.DAT"));
  EXPECT_FALSE(file_exists(dir / "spool/d.dat"));
  // With the file gone the same call fails, whereas delete_file takes an absent file as success.
  EXPECT_FALSE(dos::remove_file(test_support::plain_names(), dir / "SPOOL\\D.DAT"));
  EXPECT_FALSE(dos::remove_file(test_support::plain_names(), dir / "SPOOL"));  // a directory is not a file
  EXPECT_FALSE(dos::remove_file(test_support::plain_names(), ""));
}

TEST(DeleteFile, GoneAfterwardsIsSuccessRefusedIsNot) {
  TempDir dir;
  write_file(dir / "spool/d.dat", "x");
  test_support::FailingCalls calls;
  // The unlink call is made to fail while the file exists, so the result must be false and the
  // file must remain. The later delete with plain names succeeds on the same path, which shows
  // that the name was not the cause.
  calls.fail_unlink = true;
  EXPECT_FALSE(dos::delete_file(calls.names, dir / "SPOOL\\D.DAT"));
  EXPECT_TRUE(file_exists(dir / "spool/d.dat"));
  EXPECT_TRUE(dos::delete_file(test_support::plain_names(), dir / "SPOOL\\D.DAT"));
  EXPECT_FALSE(file_exists(dir / "spool/d.dat"));
  EXPECT_TRUE(dos::delete_file(test_support::plain_names(), dir / "SPOOL\\D.DAT"));  // already gone
  EXPECT_FALSE(dos::delete_file(test_support::plain_names(), dir / "SPOOL"));        // a directory stays
}

TEST(SyncDirectory, FlushesTheDirectoryOfAFile) {
  TempDir dir;
  write_file(dir / "f", "x");
  EXPECT_TRUE(dos::sync_directory_of(test_support::plain_names().calls(), dir / "f"));
  // The directory has to exist for the flush: nodir does not, so this fails.
  EXPECT_FALSE(dos::sync_directory_of(test_support::plain_names().calls(), dir / "nodir/f"));
}

TEST(DirectoryOf, TheHostDirectoryThatHoldsAPath) {
  // The cut is at the last slash. "/f" keeps the root slash, "f" has no slash and gives ".", and
  // "a/" gives "a".
  const std::pair<std::string, std::string> cases[] = {
      {"/a/b/f", "/a/b"}, {"/f", "/"}, {"f", "."}, {"a/f", "a"}, {"a/", "a"},
  };
  for (const auto& [path, dir] : cases) EXPECT_EQ(dos::directory_of(path), dir) << path;
}

TEST(IsDirectory, ByDosNameAndOnlyForADirectory) {
  TempDir dir;
  write_file(dir / "net/p1.net", "x");
  EXPECT_TRUE(dos::is_directory(test_support::plain_names(), dir / "NET"));
  // A trailing backslash still names the directory.
  EXPECT_TRUE(dos::is_directory(test_support::plain_names(), dir / "NET\\"));
  EXPECT_FALSE(dos::is_directory(test_support::plain_names(), dir / "NET\\P1.NET"));
  EXPECT_FALSE(dos::is_directory(test_support::plain_names(), dir / "none"));
  EXPECT_FALSE(dos::is_directory(test_support::plain_names(), ""));
}

}  // namespace
