// The converted header lines: Subject and the display names of From.
#pragma once

#include <string>
#include <string_view>

namespace readable {

// A Subject or From value as one line of UTF-8: unfolded, its encoded-words
// decoded (see decode_encoded_words), trimmed.
std::string header_text(std::string_view value, std::string& notes);

// A text for one line: each CR, LF, NUL and tab made a blank, and bytes
// that are not UTF-8 taken by the 8-bit rule.
std::string one_line(std::string_view text);

}  // namespace readable
