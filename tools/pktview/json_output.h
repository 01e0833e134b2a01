// pktview --json: one JSON object per packet, one per line.
#pragma once

#include "tools/pktview/examined_file.h"
#include "tools/pktview/text_charset.h"

namespace pktview {

// The texts as bytes (characters 0 to 255), or, where `charset` is given,
// converted by it into UTF-8 and written as UTF-8 text.
void print_json(const ExaminedFile& file, TextCharset* charset);

}  // namespace pktview
