// CONFIG.DAT, the BBS's configuration record in the program directory, of
// which only the temporary directory is read.
#pragma once

#include <cstddef>
#include <string>

#include "platform/dos_name.h"

namespace tolvan {

constexpr std::size_t kConfigRecordSize = 5660;
constexpr std::size_t kTempdirOffset = 367;
constexpr std::size_t kTempdirField = 81;

// The temporary directory: the record's field up to its first NUL, bytes
// missing from a short file counted as NUL.  When the file cannot be
// opened, says so and gives the program directory `path`.
std::string read_tempdir(dos::NameResolver& names, const std::string& path);

}  // namespace tolvan
