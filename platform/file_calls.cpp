/*
 * Forwards each call to the C library with its result and errno untouched, except that a failed
 * mapping is turned into nullptr.
 */
#include "platform/file_calls.h"

#include <sys/mman.h>
#include <unistd.h>

namespace dos {

ssize_t FileCalls::write(int fd, const void* data, std::size_t size) { return ::write(fd, data, size); }

ssize_t FileCalls::pread(int fd, void* data, std::size_t size, off_t offset) {
  return ::pread(fd, data, size, offset);
}

int FileCalls::fsync(int fd) { return ::fsync(fd); }

int FileCalls::ftruncate(int fd, off_t size) { return ::ftruncate(fd, size); }

int FileCalls::close(int fd) { return ::close(fd); }

int FileCalls::unlink(const char* path) { return ::unlink(path); }

DIR* FileCalls::opendir(const char* path) { return ::opendir(path); }

void* FileCalls::map_read(int fd, std::size_t size, off_t offset) {
  void* at = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, offset);
  // mmap reports failure as MAP_FAILED, which is not a null pointer, so a caller's null test would
  // miss it untranslated.
  return at == MAP_FAILED ? nullptr : at;
}

int FileCalls::unmap(void* at, std::size_t size) { return ::munmap(at, size); }

FileCalls& system_file_calls() {
  // Built on the first call, then shared by all callers; it holds no state of its own.
  static FileCalls calls;
  return calls;
}

}  // namespace dos
