// GMime, made ready before its first use.
#pragma once

#include <string>
#include <string_view>

namespace readable {

// Initialises GMime once for the process (every later call returns at once).
void ensure_gmime();

// The name iconv knows a declared character set by (GMime's table of the
// names mail uses: "latin1", "utf8", "ks_c_5601-1987"), upper case.
std::string iconv_name(std::string_view charset);

}  // namespace readable
