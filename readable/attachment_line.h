// The line that names a part not shown.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace readable {

// "[Attachment: FILENAME, TYPE, N bytes]" and its line end; FILENAME
// (UTF-8) is "unnamed" when empty, its control bytes made blanks.
std::string attachment_line(std::string_view filename, std::string_view type, std::size_t size);

}  // namespace readable
