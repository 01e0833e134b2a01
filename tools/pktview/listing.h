// pktview's default view: one block per packet.
#pragma once

#include "tools/pktview/examined_file.h"
#include "tools/pktview/text_charset.h"

namespace pktview {

// The texts as their bytes, or converted by `charset` where it is given.
void print_listing(const ExaminedFile& file, TextCharset* charset);

}  // namespace pktview
