// Blanks as the header and the key are read: a space or a tab.
#pragma once

#include <string_view>

namespace readable {

inline bool blank(char c) { return c == ' ' || c == '\t'; }

// The text without the blanks at its start and its end.
inline std::string_view trimmed(std::string_view s) {
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace readable
