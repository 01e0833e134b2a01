// The lines a text-mode reading of some bytes gives, by the rule alone, for
// the text reader's tests and its fuzz harness to check its reads against.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

// The text is the bytes before the first Ctrl-Z with every CR dropped; each
// line runs to its first LF or for the limit of its read (`next_limit()`,
// called once a line), whichever comes first.
template <typename Limit>
std::vector<std::string> plain_lines(std::string_view bytes, Limit next_limit) {
  std::string text;
  for (char c : bytes) {
    if (c == '\x1a') break;
    if (c != '\r') text += c;
  }
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t limit = next_limit();
    std::size_t n = 0;
    while (n < limit && at + n < text.size() && text[at + n] != '\n') ++n;
    if (n < limit && at + n < text.size()) ++n;  // the LF, within the limit
    lines.push_back(text.substr(at, n));
    at += n;
  }
  return lines;
}

}  // namespace test_support
