// The frame of every program's main.
#include "common/fatal.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(RunToExit, AFailureIsReportedAndGivesTheFailedStatus) {
  std::string reported;
  auto report = [&](const std::string& message) { reported += message; };
  // A status the body returns passes through: 7 comes back, not 75, and nothing is reported.
  EXPECT_EQ(drell::run_to_exit([] { return 7; }, 75, report), 7);
  EXPECT_EQ(reported, "");
  // The return type is written out because a lambda without a return statement would be deduced as
  // void.
  EXPECT_EQ(drell::run_to_exit([]() -> int { drell::fail("Could not read X, exiting.\n"); }, 75, report), 75);
  EXPECT_EQ(reported, "Could not read X, exiting.\n");
}

}  // namespace
