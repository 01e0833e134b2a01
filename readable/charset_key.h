// The CHARSET key of TAMB.INI's [DRELL] section: the BBS's character set.
#pragma once

#include <string>

#include "platform/dos_name.h"

namespace readable {

// The value of the last CHARSET line of the [DRELL] section of TAMB.INI in
// `bbs_dir` (a directory ending in its separator, or empty for the current
// one): "CHARSET=NAME" or "CHARSET NAME", the key in any letter case, blanks
// around the value dropped.  Empty when the file, the section or the key is
// missing, or the value is empty.  The section ends at the next line that
// begins with '['.
std::string read_charset_key(dos::NameResolver& names, const std::string& bbs_dir);

}  // namespace readable
