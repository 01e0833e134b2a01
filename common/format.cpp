/*
 * Builds text in strings: format measures its result before writing it, while the two append
 * functions extend the caller's string.
 */
#include "common/format.h"

#include <charconv>
#include <cstdarg>
#include <cstdio>

namespace drell {

std::string format(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  va_list copy;
  va_copy(copy, args);
  // Measuring uses up an argument list, so it runs on a copy and leaves `args` for the write
  // below.
  int n = std::vsnprintf(nullptr, 0, fmt, copy);
  va_end(copy);
  std::string out;
  if (n > 0) {
    // One byte more for the NUL that vsnprintf writes: "P28" takes 4 bytes, then is cut to 3.
    out.resize(static_cast<std::size_t>(n) + 1);
    std::vsnprintf(out.data(), out.size(), fmt, args);
    out.resize(static_cast<std::size_t>(n));
  }
  va_end(args);
  return out;
}

void append_decimal(std::string& out, long long value) {
  char digits[24];
  const auto r = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, r.ptr);
}

void append_c_text(std::string& out, std::string_view text) {
  const std::string_view::size_type nul = text.find('\0');
  out.append(nul == std::string_view::npos ? text : text.substr(0, nul));
}

}  // namespace drell
