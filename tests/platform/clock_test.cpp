/*
 * Checks time stamps against fixed seconds, the current time against the C library's, and that
 * clearing the screen prints nothing into a file. Stamps depend on TZ, which the whole process
 * shares, so each stamp test first builds a guard that sets and applies it and puts the old state
 * back when the test ends.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/console.h"
#include "tests/support/test_support.h"

namespace {

// Sets TZ for one test and puts the old value back.
class TimeZone {
 public:
  explicit TimeZone(const char* tz) {
    // setenv may invalidate what getenv returned, so the text is copied first; had_ tells an unset
    // TZ from an empty one.
    if (const char* old = std::getenv("TZ")) old_ = old, had_ = true;
    ::setenv("TZ", tz, 1);
    dos::apply_time_zone();
  }
  ~TimeZone() {
    if (had_) {
      ::setenv("TZ", old_.c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

 private:
  std::string old_;
  bool had_ = false;
};

TEST(LocalTimeStamp, EnglishNamesAndTwoDigitFields) {
  TimeZone tz("UTC");
  struct {
    std::int64_t t;
    const char* stamp;
  } cases[] = {
      {0, "Thu Jan 01 00:00:00 1970"},          {663239103, "Mon Jan 07 09:05:03 1991"},
      {951782400, "Tue Feb 29 00:00:00 2000"},  {2147483647, "Tue Jan 19 03:14:07 2038"},
      {4102444799, "Thu Dec 31 23:59:59 2099"},
  };
  for (const auto& c : cases) EXPECT_EQ(dos::local_time_stamp(c.t), c.stamp) << c.t;
}

TEST(LocalTimeStamp, FollowsTz) {
  TimeZone tz("EST5EDT");
  // EST is five hours behind UTC, so second 0 falls at 19:00 the day before.
  EXPECT_EQ(dos::local_time_stamp(0), "Wed Dec 31 19:00:00 1969");
}

TEST(Now, IsTheSystemTime) {
  std::int64_t before = static_cast<std::int64_t>(std::time(nullptr));
  std::int64_t t = dos::now();
  EXPECT_GE(t, before);
  EXPECT_LE(t, static_cast<std::int64_t>(std::time(nullptr)));
}

TEST(ClearScreen, WritesNothingWhenStandardOutputIsNoTerminal) {
  EXPECT_EQ(test_support::printed([] { dos::clear_screen(); }), "");  // standard output is a file meanwhile
}

}  // namespace
