/*
 * Formats seconds since 1970 as local text; apply_time_zone comes first, since localtime_r need
 * not read TZ itself.
 */
#include "platform/clock.h"

#include <cstdio>
#include <ctime>

namespace dos {

void apply_time_zone() { ::tzset(); }

std::int64_t now() { return static_cast<std::int64_t>(std::time(nullptr)); }

std::string local_time_stamp(std::int64_t t) {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::time_t tt = static_cast<std::time_t>(t);
  std::tm tm{};
  // A year that does not fit tm_year fails the conversion; the zeroed fields then print as "Sun
  // Jan 00 00:00:00 1900".
  if (::localtime_r(&tt, &tm) == nullptr) tm = std::tm{};
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s %s %02d %02d:%02d:%02d %4d", kDays[(tm.tm_wday % 7 + 7) % 7],
                kMonths[(tm.tm_mon % 12 + 12) % 12], tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                tm.tm_year + 1900);
  return buf;
}

}  // namespace dos
