/*
 * Passes each call straight to the system function behind it, so results and errno reach the
 * caller as the system left them. Nothing is retried here: an interrupted call or a short count
 * comes back as it is, and loops such as write_all and read_all deal with it. The leading ::
 * matters, since a plain open or read inside these methods would name the method itself.
 */
#include "platform/file_calls.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>

namespace dos {

int SystemFileCalls::open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }

int SystemFileCalls::lstat(const char* path, struct stat* st) { return ::lstat(path, st); }

int SystemFileCalls::stat(const char* path, struct stat* st) { return ::stat(path, st); }

int SystemFileCalls::fstat(int fd, struct stat* st) { return ::fstat(fd, st); }

int SystemFileCalls::fstatvfs(int fd, struct statvfs* st) { return ::fstatvfs(fd, st); }

int SystemFileCalls::access(const char* path, int mode) { return ::access(path, mode); }

DIR* SystemFileCalls::opendir(const char* path) { return ::opendir(path); }

dirent* SystemFileCalls::readdir(DIR* dir) { return ::readdir(dir); }

int SystemFileCalls::closedir(DIR* dir) { return ::closedir(dir); }

ssize_t SystemFileCalls::read(int fd, void* data, std::size_t size) { return ::read(fd, data, size); }

ssize_t SystemFileCalls::pread(int fd, void* data, std::size_t size, off_t offset) {
  return ::pread(fd, data, size, offset);
}

ssize_t SystemFileCalls::write(int fd, const void* data, std::size_t size) { return ::write(fd, data, size); }

off_t SystemFileCalls::lseek(int fd, off_t offset, int whence) { return ::lseek(fd, offset, whence); }

int SystemFileCalls::fsync(int fd) { return ::fsync(fd); }

int SystemFileCalls::ftruncate(int fd, off_t size) { return ::ftruncate(fd, size); }

int SystemFileCalls::flock(int fd, int how) { return ::flock(fd, how); }

int SystemFileCalls::close(int fd) { return ::close(fd); }

int SystemFileCalls::unlink(const char* path) { return ::unlink(path); }

int SystemFileCalls::link(const char* from, const char* to) { return ::link(from, to); }

// The template is overwritten in place, so it must be writable storage and not a string literal.
int SystemFileCalls::make_temp(char* templ) { return ::mkostemp(templ, O_CLOEXEC); }

void* SystemFileCalls::map_read(int fd, std::size_t size, off_t offset) {
  // mmap reports failure as MAP_FAILED, which is not a null pointer; it is turned into nullptr so
  // that callers have one plain test, with errno still set by mmap.
  void* at = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, offset);
  return at == MAP_FAILED ? nullptr : at;
}

int SystemFileCalls::unmap(void* at, std::size_t size) { return ::munmap(at, size); }

// The address range stays mapped afterwards, so unmap is still due for it.
int SystemFileCalls::release_pages(void* at, std::size_t size) { return ::madvise(at, size, MADV_DONTNEED); }

}  // namespace dos
