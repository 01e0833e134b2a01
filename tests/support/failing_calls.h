// A disk that refuses chosen calls, for the cases no unprivileged test can
// bring about on a real file system (not even as root): a close, sync or
// truncation that fails, a read error, a deletion or listing refused.  Every call not refused goes to the
// system.
#pragma once

#include <cerrno>
#include <utility>
#include <vector>

#include "platform/file_calls.h"

namespace test_support {

class FailingCalls : public dos::FileCalls {
 public:
  bool fail_write = false;
  bool fail_pread = false;
  bool fail_fsync = false;
  bool fail_ftruncate = false;
  bool fail_close = false;  // the descriptor is still closed, as close(2) does
  bool fail_unlink = false;
  bool fail_opendir = false;
  bool fail_map = false;  // a file system that cannot map files; so is one whose reads fail
  int fsyncs = 0;         // calls of fsync made (refused or not)
  int preads = 0;         // calls of pread made (refused or not)
  std::vector<std::pair<off_t, std::size_t>> pread_ranges;  // offset and size of each
  std::vector<std::pair<off_t, std::size_t>> map_ranges;    // offset and size of each mapping made

  ssize_t write(int fd, const void* data, std::size_t size) override {
    if (fail_write) return refuse(ENOSPC);
    return FileCalls::write(fd, data, size);
  }
  ssize_t pread(int fd, void* data, std::size_t size, off_t offset) override {
    ++preads;
    pread_ranges.emplace_back(offset, size);
    if (fail_pread) return refuse(EIO);
    return FileCalls::pread(fd, data, size, offset);
  }
  int fsync(int fd) override {
    ++fsyncs;
    if (fail_fsync) return refuse(EIO);
    return FileCalls::fsync(fd);
  }
  int ftruncate(int fd, off_t size) override {
    if (fail_ftruncate) return refuse(EIO);
    return FileCalls::ftruncate(fd, size);
  }
  int close(int fd) override {
    int rc = FileCalls::close(fd);
    if (fail_close) return refuse(EIO);
    return rc;
  }
  int unlink(const char* path) override {
    if (fail_unlink) return refuse(EPERM);
    return FileCalls::unlink(path);
  }
  DIR* opendir(const char* path) override {
    if (fail_opendir) {
      refuse(EACCES);
      return nullptr;
    }
    return FileCalls::opendir(path);
  }
  void* map_read(int fd, std::size_t size, off_t offset) override {
    // A read error shows in a mapping as a fault: a disk that fails reads
    // maps nothing, so that its failure is met at the read.
    if (fail_map || fail_pread) {
      refuse(ENODEV);
      return nullptr;
    }
    void* at = FileCalls::map_read(fd, size, offset);
    if (at != nullptr) map_ranges.emplace_back(offset, size);
    return at;
  }

 private:
  static int refuse(int error) {
    errno = error;
    return -1;
  }
};

}  // namespace test_support
