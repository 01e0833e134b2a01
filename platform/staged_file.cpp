/*
 * Carries a file through create, write, finish and publish, in that order. An open fd_ admits
 * write and finish, and publish refuses until it is closed. The destructor goes by fd_ and
 * published_ to close and unlink what was left midway.
 */
#include "platform/staged_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/dos_name.h"
#include "platform/file_ops.h"
#include "platform/internal/fd_io.h"

namespace dos {
namespace {

constexpr mode_t kMode = 0640;
constexpr unsigned kTries = 1000;

std::string directory_part(const std::string& host) {
  std::string::size_type slash = host.rfind('/');
  // The slash stays, so a name can be appended directly: "a/b.tmp" gives "a/", and "b.tmp" gives
  // an empty string.
  return slash == std::string::npos ? std::string() : host.substr(0, slash + 1);
}

}  // namespace

std::unique_ptr<StagedFile> StagedFile::create(std::string_view dir, std::string_view prefix,
                                               std::string& error) {
  static unsigned serial = 0;
  const std::string stem = std::string(dir) + std::string(prefix) + std::to_string(::getpid()) + "-";
  int err = 0;
  for (unsigned i = 0; i < kTries; ++i) {
    // The serial runs on across calls, so each try has a new number; a name already there fails
    // with EEXIST and the next is tried.
    std::string host = resolve(stem + std::to_string(serial++) + ".tmp");
    int fd = ::open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kMode);
    if (fd >= 0) {
      std::string where = directory_part(host);
      return std::unique_ptr<StagedFile>(new StagedFile(fd, std::move(where), std::move(host)));
    }
    err = errno;
    if (err != EEXIST) break;
  }
  error = std::strerror(err);
  return nullptr;
}

StagedFile::StagedFile(int fd, std::string dir, std::string path)
    : fd_(fd), dir_(std::move(dir)), path_(std::move(path)) {}

StagedFile::~StagedFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!published_) ::unlink(path_.c_str());
}

void StagedFile::failed_with(int err) { error_ = std::strerror(err); }

bool StagedFile::write(std::string_view bytes) {
  if (fd_ < 0) return false;
  errno = 0;
  if (write_all(fd_, bytes.data(), bytes.size())) return true;
  failed_with(errno != 0 ? errno : EIO);  // a write that takes nothing sets none
  return false;
}

bool StagedFile::finish() {
  if (fd_ < 0) return false;
  bool ok = ::fsync(fd_) == 0;
  // Kept before close can overwrite it; it counts only when fsync failed.
  int err = errno;
  int fd = fd_;
  // Cleared first, so the destructor cannot close the same number again.
  fd_ = -1;
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (!ok) failed_with(err);
  return ok;
}

StagedFile::Outcome StagedFile::publish(std::string_view name) {
  if (fd_ >= 0 || published_) return Outcome::kFailed;
  // A name that is taken in another letter case resolves to that entry,
  // which the link then finds taken.
  std::string target = resolve(dir_ + std::string(name));
  if (::link(path_.c_str(), target.c_str()) != 0) {
    if (errno == EEXIST) return Outcome::kExists;
    failed_with(errno);
    return Outcome::kFailed;
  }
  // Set once the link stands: path_ becomes the final name below, and the destructor would
  // otherwise unlink the finished file, even after a failed directory sync.
  published_ = true;
  ::unlink(path_.c_str());
  path_ = std::move(target);
  if (!sync_directory_of(path_)) {
    failed_with(errno);
    return Outcome::kFailed;
  }
  return Outcome::kPublished;
}

}  // namespace dos
