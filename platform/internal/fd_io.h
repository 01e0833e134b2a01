// Descriptor helpers that the DOS services share among themselves; nothing
// outside platform/ includes this.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/dos_name.h"
#include "platform/file_calls.h"

namespace dos {

// Opens a DOS-style name for reading; -1 when it cannot be opened or names
// a directory.
int open_readable(NameResolver& names, std::string_view name);

// Writes every byte, retrying after interruptions and short writes; false
// on a failed write.
bool write_all(FileCalls& calls, int fd, const char* data, std::size_t size);

// Reads up to `size` bytes, fewer only at the end of the file, retrying
// after interruptions; at `offset` when it is not negative, else at the
// descriptor's position.  The count read, or -1 on a read error.
long read_all(FileCalls& calls, int fd, char* data, std::size_t size, off_t offset);

// flock, retried after interruptions: 0, or -1 with errno.
int lock_file(FileCalls& calls, int fd, int how);

// The host path names a directory (a symbolic link counts as what it
// points to).
bool host_is_directory(FileCalls& calls, const std::string& host);

}  // namespace dos
