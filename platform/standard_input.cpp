/*
 * Stateless helpers that read descriptor 0 and fetch the process id.
 */
#include "platform/standard_input.h"

#include <unistd.h>

#include <cerrno>

namespace dos {

// A read interrupted by a signal (EINTR) is retried, never reported as -1.
long read_standard_input(FileCalls& calls, char* data, std::size_t size) {
  for (;;) {
    ssize_t n = calls.read(STDIN_FILENO, data, size);
    if (n >= 0) return static_cast<long>(n);
    if (errno != EINTR) return -1;
  }
}

long process_id() { return static_cast<long>(::getpid()); }

}  // namespace dos
