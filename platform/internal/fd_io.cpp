/*
 * Builds on single FileCalls the loops that finish a transfer or a lock despite EINTR, and the
 * checks that tell a directory from a file.
 */
#include "platform/internal/fd_io.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

namespace dos {

int open_readable(NameResolver& names, std::string_view name) {
  FileCalls& calls = names.calls();
  std::string host;
  int fd = names.on_resolved(
      name, host, [&calls](const std::string& h) { return calls.open(h.c_str(), O_RDONLY | O_CLOEXEC, 0); });
  if (fd < 0) return -1;
  struct stat st;
  // Opening a directory with O_RDONLY succeeds, so only the descriptor's own status can rule one
  // out.
  if (calls.fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    calls.close(fd);
    return -1;
  }
  return fd;
}

bool write_all(FileCalls& calls, int fd, const char* p, std::size_t left) {
  while (left > 0) {
    ssize_t n = calls.write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    // After a short write of 300 bytes out of 1000, the next round starts 300 further on with 700
    // left.
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

long read_all(FileCalls& calls, int fd, char* data, std::size_t size, off_t offset) {
  std::size_t got = 0;
  while (got < size) {
    // read moves the descriptor's position by itself, but pread does not, so its offset has to
    // grow by what has been got.
    const ssize_t n = offset < 0 ? calls.read(fd, data + got, size - got)
                                 : calls.pread(fd, data + got, size - got, offset + static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    // An error discards the count so far, though data may already be partly filled.
    if (n < 0) return -1;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return static_cast<long>(got);
}

int lock_file(FileCalls& calls, int fd, int how) {
  int rc;
  do {
    rc = calls.flock(fd, how);
  } while (rc != 0 && errno == EINTR);
  return rc;
}

bool host_is_directory(FileCalls& calls, const std::string& host) {
  struct stat st;
  return calls.stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace dos
