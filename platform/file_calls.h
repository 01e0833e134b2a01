// The calls through which appended files reach the disk, files are
// deleted and directories are listed.  The layer makes them through this
// small interface so that tests can stand in for a disk that refuses a
// write, a sync, a truncation, a close, a deletion or a listing, which a
// test could not bring about on a real file system (not even as root).
#pragma once

#include <dirent.h>
#include <sys/types.h>

#include <cstddef>

namespace dos {

class FileCalls {
 public:
  virtual ~FileCalls() = default;
  virtual ssize_t write(int fd, const void* data, std::size_t size);
  virtual ssize_t pread(int fd, void* data, std::size_t size, off_t offset);
  virtual int fsync(int fd);
  virtual int ftruncate(int fd, off_t size);
  virtual int close(int fd);
  virtual int unlink(const char* path);
  virtual DIR* opendir(const char* path);
  // A read-only shared mapping of `size` bytes of `fd` from `offset` (a
  // multiple of the page size); nullptr with errno when it cannot be made.
  virtual void* map_read(int fd, std::size_t size, off_t offset);
  virtual int unmap(void* at, std::size_t size);
};

// The system's own calls.
FileCalls& system_file_calls();

}  // namespace dos
