// Line ends of converted text.
#pragma once

#include <string>
#include <string_view>

namespace readable {

// The text with every CR LF made LF; a lone CR stays.
std::string lf_line_ends(std::string_view text);

// The text without the LF (and CR LF) line ends at its end.
std::string_view without_trailing_line_ends(std::string_view text);

// The bytes up to the end of the line that starts at `pos` (its LF
// included), and `pos` moved past them.
std::string_view next_line(std::string_view text, std::size_t& pos);

// The line without its line end (LF or CR LF).
std::string_view line_content(std::string_view line);

}  // namespace readable
