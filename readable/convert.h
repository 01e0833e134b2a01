// One message (a mail or a news article) in, one readable message out.
#pragma once

#include <string>
#include <string_view>

#include "readable/charset.h"

namespace readable {

// The message converted for the BBS: Subject and the display names of From
// decoded, every other header line kept byte for byte, the MIME lines
// replaced by three naming `bbs`'s set at the end of the header, and the
// body as plain text in that set with LF line ends.  Lines for standard
// error (each ending in LF) are appended to `notes`.  Where the conversion
// fails altogether, the result is the input unchanged, and a line says so.
std::string convert_message(std::string_view in, BbsCharset& bbs, std::string& notes);

}  // namespace readable
