// The header of a message or a body part: its fields as they stand.
#pragma once

#include <string_view>
#include <vector>

namespace readable {

// One field: its lines as they stand (continuations and line ends
// included), the name before the colon, and the value after it.
struct Field {
  std::string_view lines;
  std::string_view name;
  std::string_view value;
};

struct Header {
  std::string_view mbox_from;  // a first line "From " (mbox), line end included
  std::vector<Field> fields;
  std::string_view body;  // everything after the header
};

// Splits an entity into header and body.  The header ends at its first
// empty line (which belongs to neither) or at the first line that is
// neither a field nor a continuation (the first line of the body).  A first
// line "From " is taken as the mbox separator where `mbox` is set.
Header split_header(std::string_view entity, bool mbox);

// The first field named `name` (any letter case), or nullptr.
const Field* find_field(const Header& header, std::string_view name);

// A field's value unfolded (each line end before a blank removed, the blank
// kept), without its last line end, trimmed of blanks and tabs.
std::string unfolded(std::string_view value);

}  // namespace readable
