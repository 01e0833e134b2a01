// A reading of a news batch by its counts alone, independent of the drop's
// own reader, for the harnesses to check what it spools or refuses.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "newsdrop/batch_form.h"

namespace fuzz {

// Appends the articles of `content` to `articles`, or returns false when it
// is not whole by its counts: each article an rnews line ("#! rnews", any
// letter case, blanks, digits, blanks or CR) of at most `max_line` bytes
// before its LF, and exactly as many bytes as it says, the last one ending
// the content.
inline bool articles_by_counts(std::string_view content, std::size_t max_line,
                               std::vector<std::string_view>& articles) {
  while (!content.empty()) {
    const std::size_t lf = content.find('\n');
    if (lf == std::string_view::npos || lf > max_line) return false;
    std::string_view line = content.substr(0, lf);
    content.remove_prefix(lf + 1);
    if (!newsdrop::is_batch(line)) return false;
    line.remove_prefix(8);
    if (line.empty() || (line[0] != ' ' && line[0] != '\t')) return false;
    while (!line.empty() && (line[0] == ' ' || line[0] == '\t')) line.remove_prefix(1);
    std::uint64_t size = 0;
    std::size_t digits = 0;
    while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') {
      size = std::min<std::uint64_t>(size * 10 + static_cast<unsigned>(line[digits++] - '0'), 1ULL << 60);
    }
    if (digits == 0) return false;
    for (char c : line.substr(digits)) {
      if (c != ' ' && c != '\t' && c != '\r') return false;
    }
    if (size > content.size()) return false;
    articles.push_back(content.substr(0, static_cast<std::size_t>(size)));
    content.remove_prefix(static_cast<std::size_t>(size));
  }
  return true;
}

}  // namespace fuzz
