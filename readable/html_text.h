// HTML as plain text, for a BBS that shows no markup.
#pragma once

#include <string>
#include <string_view>

namespace readable {

// HTML (decoded, in UTF-8) as plain text in UTF-8 with LF line ends.
std::string html_to_text(std::string_view html_utf8);

// Makes the HTML parser ready to be used by several threads at once; called
// once before they start (a single thread needs no call).
void prepare_html_parser();

}  // namespace readable
