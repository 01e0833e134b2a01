// The packet files that pktview's arguments name, and their bytes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_name.h"

namespace pktview {

// The files an argument names, each by its name as built: a directory (the
// name resolved the DOS way) gives its packet files (P*.NET), in byte order;
// any other argument is one file.
std::vector<std::string> packet_files(dos::NameResolver& names, std::string_view argument,
                                      bool& is_directory);

// The whole content of a file named the DOS way; false when it cannot be
// read.
bool read_whole(dos::NameResolver& names, std::string_view name, std::string& bytes);

}  // namespace pktview
