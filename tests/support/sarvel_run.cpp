/*
 * Reads the clock just before and just after the program runs, then uses those two readings to
 * take the time-dependent parts out of its output, so stamped() and undated() need a run_sarvel()
 * first and cover only the latest one.
 */
#include "tests/support/sarvel_run.h"

#include <cstdlib>
#include <ctime>

#include "platform/clock.h"
#include "tests/support/packet_bytes.h"

namespace test_support {

void SarvelRun::SetUp() {
  ::setenv("TZ", "UTC", 1);
  ::tzset();
}

RunResult SarvelRun::run_sarvel(const std::vector<std::string>& args, const std::string& input,
                                long long file_size_limit) {
  before = dos::now();
  RunResult r = run_program(SARVEL_BIN, {prog + "sarvel", input, {"TZ=UTC"}, "", file_size_limit, args});
  after = dos::now();
  return r;
}

std::string SarvelRun::stamped(std::string text) const {
  // A run may span several clock values, so each one from before through after is tried.
  for (std::int64_t t = before; t <= after; ++t) {
    const std::string stamp = dos::local_time_stamp(t);
    for (auto at = text.find(stamp); at != std::string::npos; at = text.find(stamp, at)) {
      text.replace(at, stamp.size(), "<stamp>");
    }
  }
  return text;
}

std::string SarvelRun::undated(const std::string& file) const {
  return test_support::undated(file, before, after);
}

}  // namespace test_support
