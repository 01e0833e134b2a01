/*
 * Checks that a directory's run lock admits one holder at a time, held through a unique_ptr that
 * take fills on success and whose reset frees the lock.
 */
#include "platform/run_lock.h"

#include <gtest/gtest.h>

#include "tests/support/failing_calls.h"
#include "tests/support/test_support.h"

namespace {

using Outcome = dos::RunLock::Outcome;

TEST(RunLock, OneHolderAtATimeAndNothingLeftBehind) {
  test_support::TempDir dir;
  test_support::write_file(dir / "TAMB.INI", "");
  std::unique_ptr<dos::RunLock> first, second;
  ASSERT_EQ(dos::RunLock::take(test_support::plain_names(), dir.path(), first), Outcome::kLocked);
  EXPECT_EQ(dos::RunLock::take(test_support::plain_names(), dir.path(), second), Outcome::kHeld);
  EXPECT_EQ(second, nullptr);
  first.reset();
  EXPECT_EQ(dos::RunLock::take(test_support::plain_names(), dir.path(), second), Outcome::kLocked);
  // The second lock is still held here, so even a lock in force adds no entry to the directory.
  EXPECT_EQ(test_support::list_dir(dir.path()), std::vector<std::string>{"TAMB.INI"});
  EXPECT_EQ(dos::RunLock::take(test_support::plain_names(), dir / "missing/", first), Outcome::kUnavailable);
}

TEST(RunLock, EmptyDirectoryIsTheCurrentOne) {
  test_support::TempDir dir;
  test_support::InDirectory here(dir.path());
  std::unique_ptr<dos::RunLock> first, second;
  ASSERT_EQ(dos::RunLock::take(test_support::plain_names(), "", first), Outcome::kLocked);
  // The empty name and the full path lead to the same directory, so the two takes compete for one
  // lock.
  EXPECT_EQ(dos::RunLock::take(test_support::plain_names(), dir.path(), second), Outcome::kHeld);
}

}  // namespace
