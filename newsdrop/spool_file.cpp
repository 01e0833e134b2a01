/*
 * Builds a spool file under a hidden name and links it to its final one when complete. The order
 * is create(), write() as often as needed, finish(), then publish(), which refuses a file that is
 * still open. The descriptor, the path and the published flag carry the state between these steps
 * and tell the destructor what to clean up. Failures leave their reason in the error text.
 */
#include "newsdrop/spool_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/dos_name.h"

namespace newsdrop {
namespace {

constexpr mode_t kMode = 0640;
constexpr unsigned kTries = 1000;

// The directory for a call that wants one: "." for the current directory.
std::string dir_or_dot(const std::string& dir) { return dir.empty() ? std::string(".") : dir; }

// The bytes that an ordinary user may still write on the file system of
// `fd`; -1 with errno when that cannot be told.
long long free_bytes(dos::FileCalls& calls, int fd) {
  struct statvfs st;
  if (calls.fstatvfs(fd, &st) != 0) return -1;
  return static_cast<long long>(st.f_bavail) * static_cast<long long>(st.f_frsize);
}

}  // namespace

std::unique_ptr<SpoolFile> SpoolFile::create(dos::FileCalls& calls, const std::string& dir,
                                             std::string_view prefix, std::uint64_t reserve,
                                             std::string& error) {
  const std::string stem = dir + std::string(prefix) + std::to_string(::getpid()) + "-";
  int err = 0;
  // O_EXCL makes a taken name fail with EEXIST, and only that moves on to the next number; other
  // errors would recur for every name.
  for (unsigned i = 0; i < kTries; ++i) {
    std::string host = stem + std::to_string(i) + ".tmp";
    int fd = calls.open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kMode);
    if (fd >= 0) return std::unique_ptr<SpoolFile>(new SpoolFile(calls, fd, dir, std::move(host), reserve));
    err = errno;
    if (err != EEXIST) break;
  }
  error = std::strerror(err);
  return nullptr;
}

std::unique_ptr<SpoolFile> SpoolFile::scratch(dos::FileCalls& calls, const std::string& dir,
                                              std::uint64_t reserve, std::string& error) {
  // O_TMPFILE takes a directory, not a file name, hence "." for an empty one.
  int fd = calls.open(dir_or_dot(dir).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) {
    // The named file is destroyed at the end of this block, which removes its name; the data lives
    // on through the second descriptor.
    auto named = create(calls, dir, ".newsdrop-scratch-", reserve, error);
    if (!named) return nullptr;
    // Open again for reading as well, and gone once closed.
    fd = calls.open(named->path_.c_str(), O_RDWR | O_CLOEXEC, 0);
    if (fd < 0) {
      error = std::strerror(errno);
      return nullptr;
    }
  }
  // The empty path keeps the destructor from unlinking anything and makes publish() refuse the
  // file.
  return std::unique_ptr<SpoolFile>(new SpoolFile(calls, fd, dir, std::string(), reserve));
}

SpoolFile::SpoolFile(dos::FileCalls& calls, int fd, std::string dir, std::string path, std::uint64_t reserve)
    : calls_(calls), fd_(fd), dir_(std::move(dir)), path_(std::move(path)), reserve_(reserve) {}

SpoolFile::~SpoolFile() {
  if (fd_ >= 0) calls_.close(fd_);
  if (!published_ && !path_.empty()) calls_.unlink(path_.c_str());
}

void SpoolFile::failed_with(int err) { error_ = std::strerror(err); }

SpoolFile::Written SpoolFile::write(std::string_view bytes) {
  if (fd_ < 0) return Written::kFailed;
  if (reserve_ > 0) {
    // Cleared so that a failure that sets no errno is reported as EIO, not with a stale reason.
    errno = 0;
    const long long free = free_bytes(calls_, fd_);
    if (free < 0) {
      failed_with(errno != 0 ? errno : EIO);
      return Written::kFailed;
    }
    // The first test keeps the unsigned subtraction from wrapping. With 100 bytes free and a
    // reserve of 64, 30 bytes pass (70 left) and 40 do not (60 left).
    if (static_cast<std::uint64_t>(free) < bytes.size() ||
        static_cast<std::uint64_t>(free) - bytes.size() < reserve_)
      return Written::kNoRoom;
  }
  const char* at = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    errno = 0;
    ssize_t n = calls_.write(fd_, at, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failed_with(errno != 0 ? errno : EIO);  // a write that takes nothing sets none
      return Written::kFailed;
    }
    // A write may take only part of the bytes; the loop goes on with the rest.
    at += n;
    left -= static_cast<std::size_t>(n);
  }
  return Written::kDone;
}

long SpoolFile::read_at(std::int64_t offset, char* data, std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
    ssize_t n = calls_.pread(fd_, data + got, size - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      failed_with(errno);
      return -1;
    }
    // End of file: the count so far is returned, which may be 0.
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return static_cast<long>(got);
}

// The descriptor is given up even on failure, so publish() cannot tell a failed flush from a good
// one: go by this result before calling it.
bool SpoolFile::finish() {
  if (fd_ < 0) return false;
  bool ok = calls_.fsync(fd_) == 0;
  // Saved before close() can overwrite it; a close error counts only when the flush succeeded.
  int err = errno;
  int fd = fd_;
  fd_ = -1;
  if (calls_.close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (!ok) failed_with(err);
  return ok;
}

SpoolFile::Outcome SpoolFile::publish(dos::NameResolver& names, std::string_view name) {
  if (fd_ >= 0 || published_ || path_.empty()) return Outcome::kFailed;
  // A name that is taken in another letter case resolves to that entry,
  // which the link then finds taken.
  std::string target = names.resolve(dir_ + std::string(name));
  if (calls_.link(path_.c_str(), target.c_str()) != 0) {
    // The hidden file is untouched, so the caller may publish again under another name.
    if (errno == EEXIST) return Outcome::kExists;
    failed_with(errno);
    return Outcome::kFailed;
  }
  // Set as soon as the link exists, so that the destructor never removes the file under its final
  // name, even if the directory flush below fails.
  published_ = true;
  calls_.unlink(path_.c_str());
  path_ = std::move(target);
  // The new name is an entry in the directory, which needs its own flush to survive a crash.
  int fd = calls_.open(dir_or_dot(dir_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  bool ok = fd >= 0 && calls_.fsync(fd) == 0;
  int err = errno;
  if (fd >= 0) calls_.close(fd);
  if (!ok) {
    failed_with(err);
    return Outcome::kFailed;
  }
  return Outcome::kPublished;
}

}  // namespace newsdrop
