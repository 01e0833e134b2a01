/*
 * Builds the one line that stands for a part: an empty file name becomes "unnamed", any other goes
 * through one_line first.
 */
#include "readable/attachment_line.h"

#include "readable/header_text.h"

namespace readable {

std::string attachment_line(std::string_view filename, std::string_view type, std::size_t size) {
  const std::string name = filename.empty() ? std::string("unnamed") : one_line(filename);
  return "[Attachment: " + name + ", " + std::string(type) + ", " + std::to_string(size) + " bytes]\n";
}

}  // namespace readable
