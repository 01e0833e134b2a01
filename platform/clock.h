// Time: seconds since 1970-01-01 00:00:00 UTC, and its local form after TZ.
#pragma once

#include <cstdint>
#include <string>

namespace dos {

// Applies the time zone from the environment (TZ).
void apply_time_zone();

// The current time (time).
std::int64_t now();

// The local time of `t` as "Mon Jan 07 09:05:03 1991", with English day and
// month names whatever the locale.
std::string local_time_stamp(std::int64_t t);

}  // namespace dos
