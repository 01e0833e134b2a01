// The program directory: where TAMB.INI and the other files beside the
// programs are found.
#pragma once

#include <string>
#include <string_view>

namespace drell {

// argv[0] up to and including its last backslash, or, where it holds none,
// its last forward slash; empty (the current directory) where it holds
// neither.
std::string program_directory(std::string_view argv0);

}  // namespace drell
