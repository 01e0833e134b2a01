// The calls by which the drop reaches the disk of the spool.  It makes them
// through this small interface so that tests can stand in for a disk that
// fills up, refuses a flush, or records the order of writes, flushes and
// links, which a test could not see or bring about on a real file system.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace newsdrop {

class SpoolCalls {
 public:
  virtual ~SpoolCalls() = default;
  virtual int open(const char* path, int flags, mode_t mode);
  virtual ssize_t write(int fd, const void* data, std::size_t size);
  virtual ssize_t pread(int fd, void* data, std::size_t size, off_t offset);
  virtual int fsync(int fd);
  virtual int close(int fd);
  virtual int link(const char* from, const char* to);
  virtual int unlink(const char* path);
  // The bytes that an ordinary user may still write on the file system of
  // `fd`; -1 with errno when that cannot be told.
  virtual long long free_bytes(int fd);
};

// The system's own calls.
SpoolCalls& system_spool_calls();

}  // namespace newsdrop
