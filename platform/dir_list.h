// The names in a directory, all of them, in one reading.
#pragma once

#include <string>
#include <vector>

#include "platform/file_calls.h"

namespace dos {

// Every entry of the host directory `host_dir` (ending in '/', or empty
// for the current directory) but "." and "..", of any kind, in the order
// the directory holds them.  False when the directory cannot be read.
bool list_directory(FileCalls& calls, const std::string& host_dir, std::vector<std::string>& names);

}  // namespace dos
