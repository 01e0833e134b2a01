#include "common/text.h"

#include <cstring>

namespace drell {

std::string_view cut_line_end(std::string_view text) {
  // The first LF, then the first CR before it: the same cut as a search
  // for either (find_first_of, which looks each character up in the set of
  // two by a call of its own), in two scans of whole runs.
  if (text.empty()) return text;
  std::size_t end = text.size();
  if (const void* lf = std::memchr(text.data(), '\n', end))
    end = static_cast<std::size_t>(static_cast<const char*>(lf) - text.data());
  if (const void* cr = std::memchr(text.data(), '\r', end))
    end = static_cast<std::size_t>(static_cast<const char*>(cr) - text.data());
  return text.substr(0, end);
}

std::string trim(std::string_view text) {
  std::string_view::size_type first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::string();
  return std::string(cut_line_end(text.substr(first)));
}

bool is_blank_line(std::string_view line) { return !line.empty() && (line[0] == '\n' || line[0] == '\r'); }

std::string fit(std::string_view text, std::size_t width) { return std::string(text.substr(0, width)); }

std::uint16_t atol16(std::string_view text) {
  std::size_t i = 0;
  auto space = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
  };
  // Most texts read here are subtypes: a number, or a name that begins
  // with a letter.  A first character that is no digit, no white space
  // (nor any other byte up to the blank) and no sign gives 0 straight away,
  // as the steps below would: they would skip no blank and take no sign,
  // and find no digit.
  if (text.empty()) return 0;
  const char first = text[0];
  if (first > '9' || (first > ' ' && first < '0' && first != '+' && first != '-')) return 0;
  while (i < text.size() && space(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::uint32_t value = 0;  // the exact value modulo 65536
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = (value * 10 + static_cast<std::uint32_t>(text[i] - '0')) & 0xFFFFu;
  }
  if (negative) value = (0x10000u - value) & 0xFFFFu;
  return static_cast<std::uint16_t>(value);
}

}  // namespace drell
