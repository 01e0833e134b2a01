// The calls through which the programs reach the file system: opening,
// looking at, listing, reading, writing, flushing, locking, cutting,
// mapping, linking and deleting files, and asking a file system how much
// room it has.  Every part of the DOS layer, and the drop's spool files,
// make them through the one FileCalls they are given, which each program's
// main makes (SystemFileCalls) and hands down; tests hand down one that
// refuses chosen calls, for the failures no test could bring about on a
// real file system (a failing sync, truncation, close, link, deletion or
// listing, a file system that fills up).
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>

#include <cstddef>

namespace dos {

class FileCalls {
 public:
  virtual ~FileCalls() = default;

  // open(2) with its flags and the mode of a file it creates.
  virtual int open(const char* path, int flags, mode_t mode) = 0;
  virtual int lstat(const char* path, struct stat* st) = 0;
  virtual int stat(const char* path, struct stat* st) = 0;
  virtual int fstat(int fd, struct stat* st) = 0;
  // The file system that `fd` is on: its size, and the room left on it.
  virtual int fstatvfs(int fd, struct statvfs* st) = 0;
  // access(2): whether this process may read, write or run `path`.
  virtual int access(const char* path, int mode) = 0;
  virtual DIR* opendir(const char* path) = 0;
  virtual dirent* readdir(DIR* dir) = 0;
  virtual int closedir(DIR* dir) = 0;
  virtual ssize_t read(int fd, void* data, std::size_t size) = 0;
  virtual ssize_t pread(int fd, void* data, std::size_t size, off_t offset) = 0;
  virtual ssize_t write(int fd, const void* data, std::size_t size) = 0;
  virtual off_t lseek(int fd, off_t offset, int whence) = 0;
  virtual int fsync(int fd) = 0;
  virtual int ftruncate(int fd, off_t size) = 0;
  virtual int flock(int fd, int how) = 0;
  virtual int close(int fd) = 0;
  virtual int unlink(const char* path) = 0;
  virtual int link(const char* from, const char* to) = 0;
  // mkostemp(3) with O_CLOEXEC: a new file under `templ`, whose last six
  // characters (XXXXXX) are replaced.
  virtual int make_temp(char* templ) = 0;
  // A read-only shared mapping of `size` bytes of `fd` from `offset` (a
  // multiple of the page size); nullptr with errno when it cannot be made.
  virtual void* map_read(int fd, std::size_t size, off_t offset) = 0;
  virtual int unmap(void* at, std::size_t size) = 0;
  // Lets go of the pages of a mapping (madvise MADV_DONTNEED).
  virtual int release_pages(void* at, std::size_t size) = 0;
};

// The system's own calls.
class SystemFileCalls : public FileCalls {
 public:
  int open(const char* path, int flags, mode_t mode) override;
  int lstat(const char* path, struct stat* st) override;
  int stat(const char* path, struct stat* st) override;
  int fstat(int fd, struct stat* st) override;
  int fstatvfs(int fd, struct statvfs* st) override;
  int access(const char* path, int mode) override;
  DIR* opendir(const char* path) override;
  dirent* readdir(DIR* dir) override;
  int closedir(DIR* dir) override;
  ssize_t read(int fd, void* data, std::size_t size) override;
  ssize_t pread(int fd, void* data, std::size_t size, off_t offset) override;
  ssize_t write(int fd, const void* data, std::size_t size) override;
  off_t lseek(int fd, off_t offset, int whence) override;
  int fsync(int fd) override;
  int ftruncate(int fd, off_t size) override;
  int flock(int fd, int how) override;
  int close(int fd) override;
  int unlink(const char* path) override;
  int link(const char* from, const char* to) override;
  int make_temp(char* templ) override;
  void* map_read(int fd, std::size_t size, off_t offset) override;
  int unmap(void* at, std::size_t size) override;
  int release_pages(void* at, std::size_t size) override;
};

}  // namespace dos
