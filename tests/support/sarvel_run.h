// What every end-to-end test of the real sarvel shares: a temporary BBS
// (program directory bbs/, network directory net/), runs under TZ=UTC that
// note when they began and ended, and the outputs made comparable by
// replacing the run's time stamps.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ascii.h"
#include "tests/support/test_support.h"

namespace test_support {

class SarvelRun : public ::testing::Test {
 protected:
  void SetUp() override;

  // Runs the real sarvel as prog + "sarvel" with `input` on standard input.
  RunResult run_sarvel(const std::vector<std::string>& args, const std::string& input,
                       long long file_size_limit = -1);

  // The text with every time stamp of the last run replaced by "<stamp>".
  std::string stamped(std::string text) const;

  // A packet file with every `daten` checked to lie in the last run and zeroed.
  std::string undated(const std::string& file) const;

  TempDir dir;
  std::string prog = dir / "bbs/";
  std::string net = dir / "net/";
  std::string NET = ascii::to_upper(net);  // as messages name it
  std::int64_t before = 0, after = 0;
};

}  // namespace test_support
