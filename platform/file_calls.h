// The calls through which an appended file reaches the disk.  The layer
// makes them through this small interface so that tests can stand in for
// a disk that refuses a write, a sync, a truncation or a close, which no
// unprivileged test could bring about on a real file system.
#pragma once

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
};

// The system's own calls.
FileCalls& system_file_calls();

}  // namespace dos
