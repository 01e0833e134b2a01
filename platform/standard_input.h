// Standard input read byte for byte, and the process's own number.
#pragma once

#include <cstddef>

#include "platform/file_calls.h"

namespace dos {

// Reads what standard input has ready through `calls`, up to `size` bytes:
// the count read, 0 at its end, -1 on a read error (errno tells which).
long read_standard_input(FileCalls& calls, char* data, std::size_t size);

// The process id, for names unique to this run.
long process_id();

}  // namespace dos
