/*
 * Wraps the raw open, write, flock and stat calls so that callers get one plain result; both
 * write_all forms and flush_gathered end in the same loop over calls.write.
 */
#include "platform/internal/fd_io.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/dos_name.h"

namespace dos {

int open_readable(std::string_view name) {
  std::string host;
  int fd =
      on_resolved(name, host, [](const std::string& h) { return ::open(h.c_str(), O_RDONLY | O_CLOEXEC); });
  if (fd < 0) return -1;
  struct stat st;
  // A read-only open of a directory succeeds, so only fstat tells it apart.
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool write_all(int fd, const char* p, std::size_t left) {
  return write_all(system_file_calls(), fd, p, left);
}

bool write_all(FileCalls& calls, int fd, const char* p, std::size_t left) {
  while (left > 0) {
    ssize_t n = calls.write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    // A write that takes 0 bytes counts as failed, since retrying it could loop forever.
    if (n <= 0) return false;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

bool flush_gathered(FileCalls& calls, int fd, std::string& buffer, bool& ok) {
  if (ok && !buffer.empty()) ok = write_all(calls, fd, buffer.data(), buffer.size());
  // Emptied after a failure too, so unwritten bytes do not pile up.
  buffer.clear();
  return ok;
}

int lock_file(int fd, int how) {
  int rc;
  do {
    rc = ::flock(fd, how);
  } while (rc != 0 && errno == EINTR);
  return rc;
}

bool host_is_directory(const std::string& host) {
  struct stat st;
  return ::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace dos
