// pktview --summary: counts per file.
#pragma once

#include <cstdint>
#include <string>

#include "tools/pktview/examined_file.h"
#include "tools/pktview/text_charset.h"

namespace pktview {

// Named subtypes as their bytes, or converted by `charset` where it is
// given.
void print_summary(const ExaminedFile& file, TextCharset* charset);

// A daten as "2026-12-22 16:53:35 UTC".
std::string utc_time(std::uint32_t daten);

}  // namespace pktview
