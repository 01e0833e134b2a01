// printf-style formatting into a std::string, for the programs' own words.
#pragma once

#include <string>

namespace drell {

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

}  // namespace drell
