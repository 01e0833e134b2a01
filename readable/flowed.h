// format=flowed text (RFC 3676) unwrapped into paragraphs.
#pragma once

#include <string>
#include <string_view>

namespace readable {

// format=flowed text (UTF-8, LF line ends) unwrapped into paragraphs.
std::string unflow(std::string_view text, bool delsp);

}  // namespace readable
