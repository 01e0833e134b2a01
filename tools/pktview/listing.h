// pktview's default view: one block per packet.
#pragma once

#include "tools/pktview/examined_file.h"

namespace pktview {

void print_listing(const ExaminedFile& file);

}  // namespace pktview
