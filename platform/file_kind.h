// What a DOS-style name names: a directory, or not.
#pragma once

#include <string_view>

namespace dos {

// True when the name, resolved the DOS way, names a directory (a symbolic
// link counts as what it points to).
bool is_directory(std::string_view name);

}  // namespace dos
