// printf-style formatting into a std::string, for the programs' own words,
// and direct appends for the lines printed once per packet.
#pragma once

#include <string>
#include <string_view>

namespace drell {

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Appends `value` in decimal, as %d and %u write it (a '-' before the
// digits of a negative value, no leading zeros).
void append_decimal(std::string& out, long long value);

// Appends `text` as %s writes the C string it is held in: up to its first
// NUL byte.
void append_c_text(std::string& out, std::string_view text);

}  // namespace drell
