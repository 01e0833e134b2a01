// Small text helpers shared by both programs.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace drell {

// The characters kept of a text that goes into an 80-byte field: header
// values, recipients and alias targets, the GATEWAY domain, CONFIG.DAT's
// temporary directory.
constexpr std::size_t kTextWidth = 79;

// The text up to its first NUL byte: a line read from a file is a C text.
inline std::string_view c_text(std::string_view line) {
  const void* nul = line.empty() ? nullptr : std::memchr(line.data(), '\0', line.size());
  return nul == nullptr
             ? line
             : line.substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) - line.data()));
}

// The text from its first character that is not a blank (tabs are not
// skipped), cut at its first CR and at its first LF.
std::string trim(std::string_view text);

// The text cut at its first CR and at its first LF.
std::string_view cut_line_end(std::string_view text);

// True for the line that ends the header lines of a message or an article:
// one that begins with its line end.
bool is_blank_line(std::string_view line);

// The first `width` characters of a text (all of a shorter one): a text put
// into a fixed field keeps what fits.
std::string fit(std::string_view text, std::size_t width);

// A decimal number read as atol reads it (leading white space, an optional
// sign, the digits up to the first other character, 0 without digits),
// kept by the low 16 bits of its exact value, however long the digits run.
std::uint16_t atol16(std::string_view text);

// The text split at every run of the delimiter characters, as strtok does:
// empty tokens never appear.  At most `max` tokens are returned.  The
// delimiters are few (a blank, a comma): each character is compared with
// them in place, not looked up by a search call per character.
template <typename Out>
void split_tokens(std::string_view text, std::string_view delimiters, std::size_t max, Out out) {
  auto delimiter = [&](char c) {
    for (char d : delimiters) {
      if (c == d) return true;
    }
    return false;
  };
  std::size_t i = 0, count = 0;
  while (count < max) {
    while (i < text.size() && delimiter(text[i])) ++i;
    if (i == text.size()) break;
    std::size_t end = i;
    while (end < text.size() && !delimiter(text[end])) ++end;
    out(text.substr(i, end - i));
    ++count;
    i = end;
  }
}

}  // namespace drell
