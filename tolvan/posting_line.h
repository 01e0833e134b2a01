// The "Posting to subtype %s (%s)\n" line printed for every packet, built
// in place in one reused area: the parts are copied in whole, the number
// written by a digit loop, with no printf-style formatting per packet.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/byte_area.h"

namespace tolvan {

// "Posting to subtype %s (%s)\n" with `subtype` and `group`, each written
// as %s writes the C string it is held in (up to its first NUL byte),
// built in `area`; valid until the area is used again.
std::string_view posting_line(drell::ByteArea& area, std::string_view subtype, std::string_view group);

// The same with a numbered subtype, as %u writes it.
std::string_view posting_line(drell::ByteArea& area, std::uint16_t subtype, std::string_view group);

}  // namespace tolvan
