// The tests' disk: the system's calls, but for those a test has it refuse,
// for the cases no unprivileged test can bring about on a real file system
// (not even as root): a close, sync or truncation that fails, a read
// error, a deletion or listing refused, a file that cannot be mapped, or
// another program that cuts a file short while it is read.  It counts and
// records the calls a test looks at.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "platform/dos_name.h"
#include "platform/file_calls.h"

namespace test_support {

class FailingCalls : public dos::SystemFileCalls {
 public:
  bool fail_write = false;
  bool fail_pread = false;
  bool fail_fsync = false;
  bool fail_ftruncate = false;
  bool fail_close = false;  // the descriptor is still closed, as close(2) does
  bool fail_unlink = false;
  bool fail_opendir = false;
  bool fail_map = false;  // a file system that cannot map files; so is one whose reads fail
  std::string unlisted;   // a directory whose listing alone is refused (as opendir is given it)
  // The n-th fsync refused, and the n-th write to a file whose path ends
  // in `counted_file` (any file where it is empty), counting from 1; 0: none.
  int fail_fsync_at = 0;
  int fail_write_at = 0;
  std::string counted_file;
  int writes = 0;  // writes to `counted_file`
  // Another program cuts the file to this size (when not negative), at
  // the first pread, or right after the first mapping is made.
  off_t cut_to = -1;
  int fsyncs = 0;                                           // calls of fsync made (refused or not)
  int preads = 0;                                           // calls of pread made (refused or not)
  int opens = 0;                                            // calls of open made
  std::vector<std::pair<off_t, std::size_t>> pread_ranges;  // offset and size of each
  std::vector<std::pair<off_t, std::size_t>> map_ranges;    // offset and size of each mapping made
  std::vector<std::string> made;                            // "write N", "close", "ftruncate N", in order
  // A resolver over these calls that remembers nothing, for the files a
  // test names through them.
  dos::NameResolver names{*this, false};

  int open(const char* path, int flags, mode_t mode) override {
    ++opens;
    return SystemFileCalls::open(path, flags, mode);
  }
  ssize_t write(int fd, const void* data, std::size_t size) override {
    made.push_back("write " + std::to_string(size));
    if (fail_write) return refuse(ENOSPC);
    if (ends_with(path_of(fd), counted_file) && ++writes == fail_write_at) return refuse(ENOSPC);
    return SystemFileCalls::write(fd, data, size);
  }
  ssize_t pread(int fd, void* data, std::size_t size, off_t offset) override {
    ++preads;
    pread_ranges.emplace_back(offset, size);
    cut(fd);
    if (fail_pread) return refuse(EIO);
    return SystemFileCalls::pread(fd, data, size, offset);
  }
  int fsync(int fd) override {
    ++fsyncs;
    if (fail_fsync || fsyncs == fail_fsync_at) return refuse(EIO);
    return SystemFileCalls::fsync(fd);
  }
  int ftruncate(int fd, off_t size) override {
    made.push_back("ftruncate " + std::to_string(size));
    if (fail_ftruncate) return refuse(EIO);
    return SystemFileCalls::ftruncate(fd, size);
  }
  int close(int fd) override {
    made.push_back("close");
    int rc = SystemFileCalls::close(fd);
    if (fail_close) return refuse(EIO);
    return rc;
  }
  int unlink(const char* path) override {
    if (fail_unlink) return refuse(EPERM);
    return SystemFileCalls::unlink(path);
  }
  DIR* opendir(const char* path) override {
    if (fail_opendir || unlisted == path) {
      refuse(EACCES);
      return nullptr;
    }
    return SystemFileCalls::opendir(path);
  }
  void* map_read(int fd, std::size_t size, off_t offset) override {
    // A read error shows in a mapping as a fault: a disk that fails reads
    // maps nothing, so that its failure is met at the read.
    if (fail_map || fail_pread) {
      refuse(ENODEV);
      return nullptr;
    }
    void* at = SystemFileCalls::map_read(fd, size, offset);
    if (at != nullptr) map_ranges.emplace_back(offset, size);
    cut(fd);
    return at;
  }

 private:
  // The host path an open descriptor is on.
  static std::string path_of(int fd) {
    char link[PATH_MAX];
    const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), link, sizeof link - 1);
    return n > 0 ? std::string(link, static_cast<std::size_t>(n)) : std::string();
  }
  static bool ends_with(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
  }
  static int refuse(int error) {
    errno = error;
    return -1;
  }
  void cut(int fd) {
    if (cut_to < 0) return;
    const off_t to = std::exchange(cut_to, -1);
    if (::ftruncate(fd, to) != 0) errno = EIO;
  }
};

// A resolver over the system's calls that remembers nothing (and so holds
// nothing from one test to the next), for tests that only name files.
inline dos::NameResolver& plain_names() {
  static dos::SystemFileCalls calls;
  static dos::NameResolver names(calls, false);
  return names;
}

}  // namespace test_support
