/*
 * Builds the line in one place: the numbered form turns its subtype into decimal text and hands it
 * on to the text form.
 */
#include "tolvan/posting_line.h"

#include "common/text.h"

namespace tolvan {

std::string posting_line(std::string_view subtype, std::string_view group) {
  std::string line = "Posting to subtype ";
  line.append(drell::c_text(subtype));
  line.append(" (");
  line.append(drell::c_text(group));
  line.append(")\n");
  return line;
}

std::string posting_line(std::uint16_t subtype, std::string_view group) {
  return posting_line(std::to_string(subtype), group);
}

}  // namespace tolvan
