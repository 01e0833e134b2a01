/*
 * Cuts an entity into header fields and body without copying: the views in Header point into the
 * entity, which must outlive it. split_header reads line by line until an empty line, which
 * belongs to neither side, or a line that is no field, which starts the body. Field values stay
 * folded until unfolded makes a clean copy.
 */
#include "readable/header.h"

#include <string>

#include "platform/ascii.h"
#include "readable/blanks.h"
#include "readable/text_lines.h"

namespace readable {
namespace {

// The length of the name of a field line ("Name:" or "Name :"), 0 when the
// line is no field.
std::size_t field_name_length(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size()) {
    const auto c = static_cast<unsigned char>(line[i]);
    if (c == ':' || c <= ' ' || c >= 0x7F) break;
    ++i;
  }
  if (i == 0) return 0;
  std::size_t colon = i;
  while (colon < line.size() && blank(line[colon])) ++colon;
  // Gives the colon's place, blanks before it included: 8 for "Subject : x", though the name
  // itself is 7 long.
  return colon < line.size() && line[colon] == ':' ? colon : 0;
}

bool empty_line(std::string_view line) { return line == "\n" || line == "\r\n"; }

}  // namespace

Header split_header(std::string_view entity, bool mbox) {
  Header header;
  std::size_t pos = 0;
  if (mbox && entity.starts_with("From ")) header.mbox_from = next_line(entity, pos);
  while (pos < entity.size()) {
    // `pos` stays at the start of the line until the line is accepted, so a line that is no field
    // is still whole in the body.
    std::size_t next = pos;
    const std::string_view line = next_line(entity, next);
    if (empty_line(line)) {
      pos = next;
      break;
    }
    // A line of blanks alone also continues the field; before the first field, a line starting
    // with a blank begins the body.
    if (blank(line[0]) && !header.fields.empty()) {
      Field& last = header.fields.back();
      // Both views keep their start and stretch to the end of this line: a field that starts at 10
      // and now ends at 40 becomes 30 bytes from 10.
      last.lines =
          entity.substr(last.lines.data() - entity.data(), next - (last.lines.data() - entity.data()));
      last.value =
          entity.substr(last.value.data() - entity.data(), next - (last.value.data() - entity.data()));
      pos = next;
      continue;
    }
    const std::size_t name_length = field_name_length(line);
    if (name_length == 0) break;
    std::size_t name_end = 0;
    while (name_end < line.size() && line[name_end] != ':' && !blank(line[name_end])) ++name_end;
    header.fields.push_back({line, line.substr(0, name_end), line.substr(name_length + 1)});
    pos = next;
  }
  header.body = entity.substr(pos);
  return header;
}

// The first field of that name wins; the pointer is into header.fields and lasts only while that
// vector is unchanged.
const Field* find_field(const Header& header, std::string_view name) {
  for (const Field& field : header.fields) {
    if (ascii::iequal(field.name, name)) return &field;
  }
  return nullptr;
}

std::string unfolded(std::string_view value) {
  value = without_trailing_line_ends(value);
  std::string out;
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\n' && i + 1 < value.size() && blank(value[i + 1])) {
      // The CR of the fold was copied a step earlier and is taken back; the blank after the LF
      // stays, so "a\r\n b" becomes "a b".
      if (!out.empty() && out.back() == '\r') out.pop_back();
      continue;
    }
    out += value[i];
  }
  // Trimmed only now, since a value folded right after its colon begins with the blank of its
  // second line.
  std::size_t a = 0, b = out.size();
  while (a < b && blank(out[a])) ++a;
  while (b > a && blank(out[b - 1])) --b;
  return out.substr(a, b - a);
}

}  // namespace readable
