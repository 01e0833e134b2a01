#include "platform/append_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos_name.h"
#include "platform/fd_io.h"

namespace dos {
namespace {

constexpr std::size_t kFlushAt = 8192;

int open_or_create(const std::string& host, bool& created) {
  for (;;) {
    int fd = ::open(host.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd >= 0 || errno != ENOENT) {
      created = false;
      return fd;
    }
    fd = ::open(host.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) {
      created = fd >= 0;
      return fd;
    }
    // The name exists but does not open: a symbolic link to a missing file,
    // which O_EXCL never follows.  Create the file it points to, as an
    // append open does; without this the loop would never end.
    struct stat st;
    if (::lstat(host.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
      fd = ::open(host.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
      created = fd >= 0;
      return fd;
    }
  }
}

}  // namespace

std::unique_ptr<AppendFile> AppendFile::open(std::string_view name) {
  std::string host = resolve(name);
  bool created = false;
  int fd = open_or_create(host, created);
  if (fd < 0) return nullptr;
  int rc;
  do {
    rc = ::flock(fd, LOCK_EX);
  } while (rc != 0 && errno == EINTR);
  struct stat st;
  if (rc != 0 || ::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  return std::unique_ptr<AppendFile>(new AppendFile(fd, std::move(host), created, st.st_size));
}

AppendFile::AppendFile(int fd, std::string host, bool created, std::int64_t start)
    : fd_(fd), host_(std::move(host)), created_(created), start_size_(start) {}

AppendFile::~AppendFile() {
  if (fd_ >= 0) abandon();
}

std::int64_t AppendFile::size() const {
  struct stat st;
  if (::fstat(fd_, &st) != 0) return -1;
  return st.st_size;
}

bool AppendFile::flush_buffer() {
  if (ok_ && !buffer_.empty()) ok_ = write_all(fd_, buffer_.data(), buffer_.size());
  buffer_.clear();
  return ok_;
}

bool AppendFile::write(std::string_view bytes) {
  if (!ok_) return false;
  buffer_.append(bytes);
  if (buffer_.size() >= kFlushAt) flush_buffer();
  return ok_;
}

bool AppendFile::commit(bool durable) {
  if (fd_ < 0) return false;
  bool good = flush_buffer();
  if (good && durable) {
    good = ::fsync(fd_) == 0;
    if (good && created_) good = sync_directory_of(host_);
  }
  if (!good) {
    abandon();
    return false;
  }
  // Every byte of the record is in the file by now, so a failing close
  // leaves a whole record; it is still reported.
  int fd = fd_;
  fd_ = -1;
  return ::close(fd) == 0;
}

void AppendFile::abandon() {
  if (fd_ < 0) return;
  buffer_.clear();
  if (::ftruncate(fd_, start_size_) == 0) ::fsync(fd_);
  close_fd();
}

void AppendFile::close_fd() {
  ::close(fd_);
  fd_ = -1;
}

bool sync_file(const std::string& host_path) {
  int fd = ::open(host_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

bool sync_directory_of(const std::string& host_path) {
  std::string::size_type slash = host_path.rfind('/');
  std::string dir = slash == std::string::npos ? std::string(".")
                    : slash == 0                ? std::string("/")
                                                : host_path.substr(0, slash);
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

}  // namespace dos
