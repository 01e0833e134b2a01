#include "platform/console.h"

#include <unistd.h>

#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstring>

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
  // A text that fits the room left in the stream's buffer is copied into
  // it straight away, as the C library's own putc macro puts a character
  // where the buffer has room: fwrite would copy it there too and write
  // nothing.  A line-buffered or unbuffered stream keeps no such room (the
  // library sets its end to where writing stood, so that every character
  // goes through its checks; writing may even stand past that end, so the
  // room is a signed count), nor does one not yet written to: those, and
  // any text that does not fit, go through fwrite.  So the bytes and the
  // writes are the same.
  FILE* const out = stdout;
  const std::ptrdiff_t room = out->_IO_write_end - out->_IO_write_ptr;
  if (!text.empty() && room >= static_cast<std::ptrdiff_t>(text.size())) {
    std::memcpy(out->_IO_write_ptr, text.data(), text.size());
    out->_IO_write_ptr += text.size();
    return;
  }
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
