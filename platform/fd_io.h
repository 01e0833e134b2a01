// File descriptor helpers inside the DOS services layer.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/file_calls.h"

namespace dos {

// Opens a DOS-style name for reading; -1 when it cannot be opened or names
// a directory.
int open_readable(std::string_view name);

// Writes every byte, retrying after interruptions and short writes; false
// on a failed write.
bool write_all(int fd, const char* data, std::size_t size);
bool write_all(FileCalls& calls, int fd, const char* data, std::size_t size);

}  // namespace dos
