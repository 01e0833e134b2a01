// The tests' disk: the system's calls, but for those a test has it refuse,
// for the cases no unprivileged test can bring about on a real file system
// (not even as root): a close, sync or truncation that fails, a read
// error, a link, deletion or listing refused, a file that cannot be
// mapped, a file system that cannot make a file without a name or that
// fills up as it is written, or another program that cuts a file short
// while it is read.  It counts and records the calls a test looks at.
#pragma once

#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <map>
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
  bool fail_link = false;
  bool no_tmpfile = false;  // an open with O_TMPFILE is refused, as a file system without it does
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
  // When not negative: the bytes free on every file system (as fstatvfs
  // tells them) before the first write, less every byte written since.
  long long free_space = -1;
  unsigned long long written = 0;  // bytes written, to any file
  // The calls made, in order, each descriptor named by the order in which
  // it was opened, from 1: "open F" (or "open dir F"), "write F" (once for
  // a run of writes to one file), "fsync F", "ftruncate F", "close F",
  // "link", "unlink".
  std::vector<std::string> made;
  // A resolver over these calls that remembers nothing, for the files a
  // test names through them.
  dos::NameResolver names{*this, false};

  int open(const char* path, int flags, mode_t mode) override {
    ++opens;
    if (no_tmpfile && (flags & O_TMPFILE) == O_TMPFILE) return refuse(EOPNOTSUPP);
    const int fd = SystemFileCalls::open(path, flags, mode);
    const bool directory = (flags & O_TMPFILE) != O_TMPFILE && (flags & O_DIRECTORY) != 0;
    if (fd >= 0) opened(fd, directory ? "open dir " : "open ");
    return fd;
  }
  int make_temp(char* templ) override {
    const int fd = SystemFileCalls::make_temp(templ);
    if (fd >= 0) opened(fd, "open ");
    return fd;
  }
  ssize_t write(int fd, const void* data, std::size_t size) override {
    if (made.empty() || made.back() != "write " + id(fd)) made.push_back("write " + id(fd));
    if (fail_write) return refuse(ENOSPC);
    if (ends_with(path_of(fd), counted_file) && ++writes == fail_write_at) return refuse(ENOSPC);
    const ssize_t n = SystemFileCalls::write(fd, data, size);
    if (n > 0) written += static_cast<unsigned long long>(n);
    return n;
  }
  int fstatvfs(int fd, struct statvfs* st) override {
    const int rc = SystemFileCalls::fstatvfs(fd, st);
    if (rc != 0 || free_space < 0) return rc;
    const long long left = std::max(0LL, free_space - static_cast<long long>(written));
    st->f_frsize = 1;
    st->f_bavail = static_cast<fsblkcnt_t>(left);
    return rc;
  }
  ssize_t pread(int fd, void* data, std::size_t size, off_t offset) override {
    ++preads;
    pread_ranges.emplace_back(offset, size);
    cut(fd);
    if (fail_pread) return refuse(EIO);
    return SystemFileCalls::pread(fd, data, size, offset);
  }
  int fsync(int fd) override {
    made.push_back("fsync " + id(fd));
    ++fsyncs;
    if (fail_fsync || fsyncs == fail_fsync_at) return refuse(EIO);
    return SystemFileCalls::fsync(fd);
  }
  int ftruncate(int fd, off_t size) override {
    made.push_back("ftruncate " + id(fd));
    if (fail_ftruncate) return refuse(EIO);
    return SystemFileCalls::ftruncate(fd, size);
  }
  int close(int fd) override {
    made.push_back("close " + id(fd));
    ids_.erase(fd);
    int rc = SystemFileCalls::close(fd);
    if (fail_close) return refuse(EIO);
    return rc;
  }
  int unlink(const char* path) override {
    made.push_back("unlink");
    if (fail_unlink) return refuse(EPERM);
    return SystemFileCalls::unlink(path);
  }
  int link(const char* from, const char* to) override {
    made.push_back("link");
    if (fail_link) return refuse(EPERM);
    return SystemFileCalls::link(from, to);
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
  void opened(int fd, const char* how) {
    ids_[fd] = ++opened_;
    made.push_back(how + std::to_string(opened_));
  }
  // The number of a descriptor in the order of opening; "?" for one not
  // opened through these calls.
  std::string id(int fd) const {
    const auto found = ids_.find(fd);
    return found == ids_.end() ? std::string("?") : std::to_string(found->second);
  }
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

  std::map<int, int> ids_;  // open descriptors and their numbers
  int opened_ = 0;
};

// A resolver over the system's calls that remembers nothing (and so holds
// nothing from one test to the next), for tests that only name files.
inline dos::NameResolver& plain_names() {
  static dos::SystemFileCalls calls;
  static dos::NameResolver names(calls, false);
  return names;
}

}  // namespace test_support
