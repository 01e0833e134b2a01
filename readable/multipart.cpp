/*
 * Cuts a multipart body into views of its parts. split_parts goes through it line by line and has
 * delimiter classify those that begin with two hyphens; text before the first delimiter and after
 * the close is left out. The views point into the body, which must outlive them.
 */
#include "readable/multipart.h"

#include "readable/text_lines.h"

namespace readable {
namespace {

enum class Delimiter { kNone, kPart, kClose };

Delimiter delimiter(std::string_view line, std::string_view boundary) {
  line = line_content(line);
  if (line.size() < 2 + boundary.size() || !line.starts_with("--") ||
      line.substr(2, boundary.size()) != boundary) {
    return Delimiter::kNone;
  }
  std::string_view rest = line.substr(2 + boundary.size());
  Delimiter kind = Delimiter::kPart;
  if (rest.starts_with("--")) {
    kind = Delimiter::kClose;
    rest.remove_prefix(2);
  }
  // With boundary "ab", "--ab-- " closes, while "--abc" is no delimiter: a longer boundary with
  // the same start is not mistaken for this one.
  for (char c : rest) {
    if (c != ' ' && c != '\t') return Delimiter::kNone;
  }
  return kind;
}

}  // namespace

std::optional<std::vector<std::string_view>> split_parts(std::string_view body, std::string_view boundary) {
  if (boundary.empty()) return std::nullopt;
  std::vector<std::string_view> parts;
  bool started = false;
  std::size_t part_begin = 0;
  std::size_t pos = 0;
  while (pos < body.size()) {
    const std::size_t line_start = pos;
    const std::string_view line = next_line(body, pos);
    if (line.size() < 2 || line[0] != '-' || line[1] != '-') continue;
    const Delimiter d = delimiter(line, boundary);
    if (d == Delimiter::kNone) continue;
    // The line end before the delimiter belongs to it, not to the part.
    if (started) parts.push_back(line_content(body.substr(part_begin, line_start - part_begin)));
    // A close met before any part delimiter gives an empty list, not nullopt.
    if (d == Delimiter::kClose) return parts;
    started = true;
    part_begin = pos;
  }
  if (!started) return std::nullopt;
  parts.push_back(body.substr(part_begin));
  return parts;
}

}  // namespace readable
