// pktview --summary: counts per file.
#pragma once

#include <cstdint>
#include <string>

#include "tools/pktview/examined_file.h"

namespace pktview {

void print_summary(const ExaminedFile& file);

// A daten as "2026-12-22 16:53:35 UTC".
std::string utc_time(std::uint32_t daten);

}  // namespace pktview
