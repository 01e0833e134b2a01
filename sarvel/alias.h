// The optional alias file ALIASES in the program directory: lines of a key
// and a target, separated by blanks.  The first line whose key begins the
// recipient text (ignoring case) gives the target.
#pragma once

#include <string>
#include <string_view>

#include "platform/dos_name.h"

namespace sarvel {

// Lines are read 126 characters at a time, each read looked at as a line of
// its own: the rest of a longer line may match as a line by itself.
constexpr std::size_t kAliasLineLimit = 126;

// The upper-cased target for recipient `s`, or empty when ALIASES is
// missing or no key matches.  Never reports an error.
std::string get_alias(dos::NameResolver& names, const std::string& path, std::string_view s);

}  // namespace sarvel
