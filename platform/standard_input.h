// Standard input read byte for byte, and the process's own number.
#pragma once

#include <cstddef>

namespace dos {

// Reads what standard input has ready, up to `size` bytes: the count read,
// 0 at its end, -1 on a read error (errno tells which).
long read_standard_input(char* data, std::size_t size);

// The process id, for names unique to this run.
long process_id();

}  // namespace dos
