// The body parts of a multipart body, found by its boundary.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace readable {

// The parts between the delimiter lines "--BOUNDARY" (trailing blanks
// allowed) up to the close "--BOUNDARY--"; without a close, the last part
// runs to the end of the body.  The line end before a delimiter belongs to
// the delimiter.  Nothing when the boundary is empty or never appears.
std::optional<std::vector<std::string_view>> split_parts(std::string_view body, std::string_view boundary);

}  // namespace readable
