// Descriptor helpers that the DOS services share among themselves; nothing
// outside platform/ includes this.
#pragma once

#include <cstddef>
#include <string>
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

// Writes the bytes gathered in `buffer` and empties it.  `ok` keeps the
// first failure: once it is false nothing more is written.  Returns `ok`.
bool flush_gathered(FileCalls& calls, int fd, std::string& buffer, bool& ok);

// flock, retried after interruptions: 0, or -1 with errno.
int lock_file(int fd, int how);

// The host path names a directory (a symbolic link counts as what it
// points to).
bool host_is_directory(const std::string& host);

}  // namespace dos
