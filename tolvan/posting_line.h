// The "Posting to subtype %s (%s)\n" line printed for every packet.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tolvan {

// "Posting to subtype %s (%s)\n" with `subtype` and `group`, each written
// as %s writes the C string it is held in (up to its first NUL byte).
std::string posting_line(std::string_view subtype, std::string_view group);

// The same with a numbered subtype, as %u writes it.
std::string posting_line(std::uint16_t subtype, std::string_view group);

}  // namespace tolvan
