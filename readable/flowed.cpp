#include "readable/flowed.h"

#include <cstddef>

namespace readable {
namespace {

// One line of flowed text, its quote marks and space-stuffing taken off.
struct FlowedLine {
  std::size_t depth = 0;
  std::string_view content;
  bool flowed = false;     // ends in a blank: the paragraph goes on
  bool separator = false;  // "-- ": a signature separator, never flowed
};

FlowedLine read_line(std::string_view line) {
  FlowedLine l;
  while (l.depth < line.size() && line[l.depth] == '>') ++l.depth;
  l.content = line.substr(l.depth);
  if (!l.content.empty() && l.content.front() == ' ') l.content.remove_prefix(1);
  l.separator = l.content == "-- ";
  l.flowed = !l.separator && !l.content.empty() && l.content.back() == ' ';
  return l;
}

// A paragraph's first line: '>' per level of quoting, a blank before text.
void start_line(std::size_t depth, bool has_text, std::string& out) {
  out.append(depth, '>');
  if (depth > 0 && has_text) out += ' ';
}

}  // namespace

std::string unflow(std::string_view text, bool delsp) {
  std::string out;
  out.reserve(text.size());
  bool open = false;  // a paragraph is open: the last line was flowed
  std::size_t open_depth = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t lf = text.find('\n', at);
    const bool has_end = lf != std::string_view::npos;
    if (!has_end) lf = text.size();
    const FlowedLine l = read_line(text.substr(at, lf - at));
    at = has_end ? lf + 1 : lf;

    // A change of depth or a signature separator ends an open paragraph.
    if (open && (l.depth != open_depth || l.separator)) {
      out += '\n';
      open = false;
    }
    std::string_view content = l.content;
    if (l.flowed && delsp) content.remove_suffix(1);
    if (!open) start_line(l.depth, !content.empty() || l.flowed, out);
    out += content;
    open = l.flowed;
    open_depth = l.depth;
    if (!open && has_end) out += '\n';
  }
  if (open && text.back() == '\n') out += '\n';
  return out;
}

}  // namespace readable
