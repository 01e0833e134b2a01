#include "platform/append_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_ops.h"
#include "platform/internal/fd_io.h"

namespace dos {
namespace {

constexpr std::size_t kFlushAt = 8192;
constexpr int kAppend = O_RDWR | O_APPEND | O_CLOEXEC;

// Opens an existing file for appending.  A file this user may write but
// not read (a log, say) is still appended to; only reading it back
// (read_at) fails then.  -1 with errno on failure.
int open_existing(FileCalls& calls, const std::string& host) {
  int fd = calls.open(host.c_str(), kAppend, 0);
  if (fd < 0 && errno == EACCES) fd = calls.open(host.c_str(), (kAppend & ~O_RDWR) | O_WRONLY, 0);
  return fd;
}

// Creates `host`, which an open has just found missing; opens it after all
// when another program creates it first.
int open_or_create(FileCalls& calls, const std::string& host, bool& created) {
  // The open that found the name missing is not made again straight away:
  // the exclusive create tells a file that has come meanwhile (EEXIST), and
  // only then is it opened.
  for (bool just_missed = true;; just_missed = false) {
    int fd;
    if (!just_missed) {
      fd = open_existing(calls, host);
      if (fd >= 0 || errno != ENOENT) {
        created = false;
        return fd;
      }
    }
    fd = calls.open(host.c_str(), kAppend | O_CREAT | O_EXCL, 0666);
    if (fd >= 0 || errno != EEXIST) {
      created = fd >= 0;
      return fd;
    }
    // The name exists but does not open: a symbolic link to a missing file,
    // which O_EXCL never follows.  Create the file it points to, as an
    // append open does; without this the loop would never end.
    struct stat st;
    if (calls.lstat(host.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
      fd = calls.open(host.c_str(), kAppend | O_CREAT, 0666);
      created = fd >= 0;
      return fd;
    }
  }
}

// Opens `name` for appending and takes its lock: the descriptor, or -1.
// `host` is set to the path it resolved to, `created` and `st` to what the
// open found.
int open_locked(NameResolver& names, std::string_view name, std::string& host, bool& created,
                struct stat& st) {
  FileCalls& calls = names.calls();
  created = false;
  int fd = names.on_resolved(name, host, [&calls](const std::string& h) { return open_existing(calls, h); });
  if (fd < 0 && errno == ENOENT) fd = open_or_create(calls, host, created);
  if (fd >= 0 && (lock_file(calls, fd, LOCK_EX) != 0 || calls.fstat(fd, &st) != 0 || S_ISDIR(st.st_mode))) {
    calls.close(fd);
    fd = -1;
  }
  return fd;
}

}  // namespace

std::unique_ptr<AppendFile> AppendFile::open(NameResolver& names, std::string_view name) {
  std::string host;
  bool created = false;
  struct stat st;
  const int fd = open_locked(names, name, host, created, st);
  if (fd < 0) return nullptr;
  return std::unique_ptr<AppendFile>(
      new AppendFile(fd, std::move(host), created, st.st_size, FileId{st.st_dev, st.st_ino}, names.calls()));
}

std::unique_ptr<AppendFile> AppendFile::open_existing(NameResolver& names, std::string_view name) {
  FileCalls& calls = names.calls();
  std::string host;
  int fd = names.on_resolved(name, host,
                             [&calls](const std::string& h) { return calls.open(h.c_str(), kAppend, 0); });
  struct stat st;
  if (fd >= 0 && (lock_file(calls, fd, LOCK_EX) != 0 || calls.fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
    calls.close(fd);
    fd = -1;
  }
  if (fd < 0) return nullptr;
  return std::unique_ptr<AppendFile>(
      new AppendFile(fd, std::move(host), false, st.st_size, FileId{st.st_dev, st.st_ino}, calls));
}

AppendFile::AppendFile(int fd, std::string host, bool created, std::int64_t start, FileId id,
                       FileCalls& calls)
    : fd_(fd),
      host_(std::move(host)),
      created_(created),
      start_size_(start),
      size_(start),
      id_(id),
      calls_(calls) {}

AppendFile::~AppendFile() {
  if (fd_ >= 0) abandon();
}

bool AppendFile::read_at(std::int64_t offset, char* data, std::size_t size) {
  return read_all(calls_, fd_, data, size, static_cast<off_t>(offset)) == static_cast<long>(size);
}

bool AppendFile::cut_back(std::int64_t size) {
  if (calls_.ftruncate(fd_, static_cast<off_t>(size)) != 0) return false;
  start_size_ = size;
  size_ = size;
  return true;
}

bool AppendFile::flush_buffer() {
  if (!ok_ || buffer_.empty()) return ok_;
  ok_ = write_all(calls_, fd_, buffer_.data(), buffer_.size());
  if (ok_) size_ += static_cast<std::int64_t>(buffer_.size());
  buffer_.clear();
  return ok_;
}

bool AppendFile::write(std::string_view bytes) {
  if (!ok_) return false;
  buffer_.append(bytes);
  if (buffer_.size() >= kFlushAt) flush_buffer();
  return ok_;
}

bool AppendFile::begin_record() {
  if (fd_ < 0 || !flush_buffer()) return false;
  start_size_ = size_;
  return true;
}

bool AppendFile::end_record() {
  if (fd_ < 0) return false;
  if (flush_buffer()) return true;
  drop_record();
  return false;
}

bool AppendFile::drop_record() {
  if (fd_ < 0) return false;
  buffer_.clear();
  if (!cut_to_start()) return false;
  size_ = start_size_;
  ok_ = true;
  return true;
}

bool AppendFile::sync() {
  if (fd_ < 0 || !flush_buffer() || calls_.fsync(fd_) != 0) return false;
  return !created_ || sync_directory_of(calls_, host_);
}

bool AppendFile::commit(bool durable) {
  if (fd_ < 0) return false;
  bool good = flush_buffer();
  if (good && durable) {
    good = calls_.fsync(fd_) == 0;
    if (good && created_) good = sync_directory_of(calls_, host_);
  }
  if (!good) {
    abandon();
    return false;
  }
  // Every byte of the record is in the file by now (and on disk, when
  // asked): a failing close cannot take it back out, and reporting the
  // record as lost would only have it written twice.
  close_fd();
  return true;
}

std::unique_ptr<WrittenFile> AppendFile::commit_unsynced() {
  if (fd_ < 0) return nullptr;
  if (!flush_buffer()) {
    abandon();
    return nullptr;
  }
  int fd = fd_;
  fd_ = -1;
  std::unique_ptr<WrittenFile> written(new WrittenFile(fd, host_, created_, id_, calls_));
  if (lock_file(calls_, fd, LOCK_UN) != 0) {
    // The lock would be held until the later flush: flush now instead.
    if (!written->sync()) return nullptr;
  }
  return written;
}

bool AppendFile::cut_to_start() {
  // A file that another program has cut shorter than the size to go back
  // to is left as it stands: cutting it "back" would grow it, filled with
  // zero bytes.
  struct stat st;
  return calls_.fstat(fd_, &st) == 0 && st.st_size >= start_size_ &&
         calls_.ftruncate(fd_, static_cast<off_t>(start_size_)) == 0;
}

bool AppendFile::abandon() {
  if (fd_ < 0) return true;
  buffer_.clear();
  const bool cut = cut_to_start();
  if (cut) calls_.fsync(fd_);
  close_fd();
  return cut;
}

void AppendFile::close_fd() {
  calls_.close(fd_);
  fd_ = -1;
}

WrittenFile::~WrittenFile() {
  if (fd_ >= 0) calls_.close(fd_);
}

bool WrittenFile::sync(bool with_directory) {
  if (fd_ < 0) return true;
  if (calls_.fsync(fd_) != 0) return false;
  if (with_directory && created_ && !sync_directory_of(calls_, host_)) return false;
  calls_.close(fd_);  // flushed: a failing close loses nothing
  fd_ = -1;
  return true;
}

bool WrittenFile::sync_directory() { return sync_directory_of(calls_, host_); }

std::string WrittenFile::directory() const { return directory_of(host_); }

}  // namespace dos
