#include "platform/console.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>

namespace dos {

void clear_screen() {
  if (::isatty(STDOUT_FILENO)) print("\x1b[H\x1b[2J");
}

// A console that is gone (closed, or a pipe nobody reads) drops what is
// written to it, as on MS-DOS; the run goes on.
// The programs print from one thread: the C library's own lock around
// every line is left out where it offers a call without it (the same
// buffering, the same writes).
void print(std::string_view text) {
#if defined(__GLIBC__)
  ::fwrite_unlocked(text.data(), 1, text.size(), stdout);
#else
  std::fwrite(text.data(), 1, text.size(), stdout);
#endif
}

void flush_output() { std::fflush(stdout); }

void start_up() {
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace dos
