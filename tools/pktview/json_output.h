// pktview --json: one JSON object per packet, one per line.
#pragma once

#include "tools/pktview/examined_file.h"

namespace pktview {

void print_json(const ExaminedFile& file);

}  // namespace pktview
