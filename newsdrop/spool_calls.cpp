/*
 * Passes each call straight to the system function of the same name, leaving errno and the
 * handling of short or interrupted calls to the caller.
 */
#include "newsdrop/spool_calls.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace newsdrop {

int SpoolCalls::open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }

ssize_t SpoolCalls::write(int fd, const void* data, std::size_t size) { return ::write(fd, data, size); }

ssize_t SpoolCalls::pread(int fd, void* data, std::size_t size, off_t offset) {
  return ::pread(fd, data, size, offset);
}

int SpoolCalls::fsync(int fd) { return ::fsync(fd); }

int SpoolCalls::close(int fd) { return ::close(fd); }

int SpoolCalls::link(const char* from, const char* to) { return ::link(from, to); }

int SpoolCalls::unlink(const char* path) { return ::unlink(path); }

long long SpoolCalls::free_bytes(int fd) {
  struct statvfs st;
  if (::fstatvfs(fd, &st) != 0) return -1;
  // Widened before multiplying; 1000 available blocks of 4096 bytes give 4096000.
  return static_cast<long long>(st.f_bavail) * static_cast<long long>(st.f_frsize);
}

// One object, made at the first call and shared by all callers.
SpoolCalls& system_spool_calls() {
  static SpoolCalls calls;
  return calls;
}

}  // namespace newsdrop
