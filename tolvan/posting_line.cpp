#include "tolvan/posting_line.h"

#include <cstring>

namespace tolvan {
namespace {

constexpr std::string_view kOpening = "Posting to subtype ";
constexpr std::string_view kBetween = " (";
constexpr std::string_view kClosing = ")\n";

// `text` up to its first NUL byte, as %s reads the C string it is held in.
std::string_view c_text(std::string_view text) {
  const void* nul = text.empty() ? nullptr : std::memchr(text.data(), '\0', text.size());
  return nul == nullptr
             ? text
             : text.substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) - text.data()));
}

// The line from its subtype's text (already cut at a NUL): a copy of each
// part, in place; the fixed parts are copied by their known sizes.
std::string_view line(drell::ByteArea& area, std::string_view subtype, std::string_view group) {
  group = c_text(group);
  const std::size_t size =
      kOpening.size() + subtype.size() + kBetween.size() + group.size() + kClosing.size();
  char* const start = area.room(size);
  char* p = start;
  // The fixed parts by their known sizes, the others by put_bytes: no
  // call for a part of the usual lengths.
  std::memcpy(p, kOpening.data(), kOpening.size());
  p = drell::put_bytes(p + kOpening.size(), subtype);
  std::memcpy(p, kBetween.data(), kBetween.size());
  p = drell::put_bytes(p + kBetween.size(), group);
  std::memcpy(p, kClosing.data(), kClosing.size());
  return std::string_view(start, size);
}

}  // namespace

std::string_view posting_line(drell::ByteArea& area, std::string_view subtype, std::string_view group) {
  return line(area, c_text(subtype), group);
}

std::string_view posting_line(drell::ByteArea& area, std::uint16_t subtype, std::string_view group) {
  // At most five digits, most significant first, no leading zeros.
  char digits[5];
  std::size_t count = 0;
  unsigned n = subtype;
  do {
    digits[sizeof digits - ++count] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n != 0);
  return line(area, std::string_view(digits + sizeof digits - count, count), group);
}

}  // namespace tolvan
