// The "Posting to subtype %s (%s)\n" line printed for every packet, built
// in place in one reused text: the parts are copied in whole, the number
// written by a digit loop, with no printf-style formatting per packet.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tolvan {

// `out` set to "Posting to subtype %s (%s)\n" with `subtype` and `group`,
// each written as %s writes the C string it is held in (up to its first
// NUL byte).
void set_posting_line(std::string& out, std::string_view subtype, std::string_view group);

// The same with a numbered subtype, as %u writes it.
void set_posting_line(std::string& out, std::uint16_t subtype, std::string_view group);

}  // namespace tolvan
