/*
 * Finds and rewrites line ends. Except for lf_line_ends, which builds a new string, the functions
 * return views into the caller's text.
 */
#include "readable/text_lines.h"

#include <cstring>

namespace readable {

std::string lf_line_ends(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t from = 0;
  for (;;) {
    const std::size_t cr = text.find("\r\n", from);
    if (cr == std::string_view::npos) break;
    out.append(text.substr(from, cr - from));
    // Resumes at the LF, so the CR is dropped and the LF is copied with the next piece.
    from = cr + 1;
  }
  out.append(text.substr(from));
  return out;
}

std::string_view without_trailing_line_ends(std::string_view text) {
  while (!text.empty() && text.back() == '\n') {
    text.remove_suffix(1);
    // A CR goes only together with an LF after it: "a\r\n\n" becomes "a", but "a\r" stays.
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  }
  return text;
}

std::string_view next_line(std::string_view text, std::size_t& pos) {
  const std::size_t start = pos;
  const std::size_t lf = text.find('\n', pos);
  pos = lf == std::string_view::npos ? text.size() : lf + 1;
  return text.substr(start, pos - start);
}

std::string_view line_content(std::string_view line) {
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

}  // namespace readable
