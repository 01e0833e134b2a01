#include "platform/append_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos_name.h"
#include "platform/file_ops.h"
#include "platform/internal/fd_io.h"
#include "platform/internal/spare_buffer.h"
#include "platform/internal/spare_storage.h"

namespace dos {
namespace {

constexpr std::size_t kFlushAt = 8192;
constexpr int kAppend = O_RDWR | O_APPEND | O_CLOEXEC;

SpareBuffer& spare() {
  static SpareBuffer& buffer = *new SpareBuffer;  // kept to the end of the run
  return buffer;
}

// The same for the host path of a file opened.
SpareBuffer& spare_host() {
  static SpareBuffer& host = *new SpareBuffer;  // kept to the end of the run
  return host;
}

SpareStorage spare_storage;  // of the AppendFile closed last

// Opens an existing file for appending.  A file this user may write but
// not read (a log, say) is still appended to; only reading it back
// (read_at) fails then.  -1 with errno on failure.
int open_existing(const std::string& host) {
  int fd = ::open(host.c_str(), kAppend);
  if (fd < 0 && errno == EACCES) fd = ::open(host.c_str(), (kAppend & ~O_RDWR) | O_WRONLY);
  return fd;
}

// Creates `host`, which an open has just found missing; opens it after all
// when another program creates it first.
int open_or_create(const std::string& host, bool& created) {
  // The open that found the name missing is not made again straight away:
  // the exclusive create tells a file that has come meanwhile (EEXIST), and
  // only then is it opened.
  for (bool just_missed = true;; just_missed = false) {
    int fd;
    if (!just_missed) {
      fd = open_existing(host);
      if (fd >= 0 || errno != ENOENT) {
        created = false;
        return fd;
      }
    }
    fd = ::open(host.c_str(), kAppend | O_CREAT | O_EXCL, 0666);
    if (fd >= 0 || errno != EEXIST) {
      created = fd >= 0;
      return fd;
    }
    // The name exists but does not open: a symbolic link to a missing file,
    // which O_EXCL never follows.  Create the file it points to, as an
    // append open does; without this the loop would never end.
    struct stat st;
    if (::lstat(host.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
      fd = ::open(host.c_str(), kAppend | O_CREAT, 0666);
      created = fd >= 0;
      return fd;
    }
  }
}

}  // namespace

void* AppendFile::operator new(std::size_t size) { return spare_storage.allocate(size); }

void AppendFile::operator delete(void* storage) noexcept { spare_storage.release(storage); }

namespace {

// Opens `name` for appending and takes its lock: the descriptor, or -1.
// `host` is set to the path it resolved to, `created` and `st` to what the
// open found.
int open_locked(std::string_view name, std::string& host, bool& created, struct stat& st) {
  created = false;
  int fd = on_resolved(name, host, [](const std::string& h) { return open_existing(h); });
  if (fd < 0 && errno == ENOENT) fd = open_or_create(host, created);
  if (fd >= 0 && (lock_file(fd, LOCK_EX) != 0 || ::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode))) {
    ::close(fd);
    fd = -1;
  }
  return fd;
}

}  // namespace

std::unique_ptr<AppendFile> AppendFile::open(std::string_view name, FileCalls& calls) {
  // The host path is resolved into the text that the last file closed gave
  // back, which is long enough for it as a rule.
  std::string host;
  spare_host().lend(host);
  bool created = false;
  struct stat st;
  const int fd = open_locked(name, host, created, st);
  if (fd < 0) {
    spare_host().take_back(host);
    return nullptr;
  }
  return std::unique_ptr<AppendFile>(
      new AppendFile(fd, std::move(host), created, st.st_size, FileId{st.st_dev, st.st_ino}, calls));
}

std::unique_ptr<AppendFile> AppendFile::open_existing(std::string_view name, FileCalls& calls) {
  std::string host;
  int fd = on_resolved(name, host, [](const std::string& h) { return ::open(h.c_str(), kAppend); });
  struct stat st;
  if (fd >= 0 && (lock_file(fd, LOCK_EX) != 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
    ::close(fd);
    fd = -1;
  }
  if (fd < 0) return nullptr;
  return std::unique_ptr<AppendFile>(
      new AppendFile(fd, std::move(host), false, st.st_size, FileId{st.st_dev, st.st_ino}, calls));
}

bool AppendFile::open_into(std::unique_ptr<AppendFile>& file, std::string_view name, FileCalls& calls) {
  if (!file || file->fd_ >= 0 || &file->calls_ != &calls) {
    // One still open is closed (and so unlocked) before the open: the
    // same file's lock taken again would wait for it for ever.
    file.reset();
    file = open(name, calls);
    return file != nullptr;
  }
  // The closed file is opened again as a new one would be: every field
  // that open() sets is set, the host path resolved into the text that
  // held the last one.
  AppendFile& f = *file;
  bool created = false;
  struct stat st;
  const int fd = open_locked(name, f.host_, created, st);
  if (fd < 0) return false;
  f.fd_ = fd;
  f.created_ = created;
  f.start_size_ = st.st_size;
  f.size_ = st.st_size;
  f.id_ = FileId{st.st_dev, st.st_ino};
  f.ok_ = true;
  f.buffer_.clear();
  return true;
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
  spare().take_back(buffer_);
  spare_host().take_back(host_);
}

bool AppendFile::read_at(std::int64_t offset, char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = calls_.pread(fd_, data, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
    offset += n;
  }
  return true;
}

bool AppendFile::cut_back(std::int64_t size) {
  if (calls_.ftruncate(fd_, static_cast<off_t>(size)) != 0) return false;
  start_size_ = size;
  size_ = size;
  return true;
}

bool AppendFile::flush_buffer() {
  // A packet goes in one write from the caller's memory (write_last), so
  // as a rule nothing is buffered by the commit.
  if (buffer_.empty()) return ok_;
  const std::size_t gathered = buffer_.size();
  if (flush_gathered(calls_, fd_, buffer_, ok_)) size_ += static_cast<std::int64_t>(gathered);
  return ok_;
}

bool AppendFile::write(std::string_view bytes) {
  if (!ok_) return false;
  // The buffer is taken from the spare at the first bytes buffered: an
  // open that writes its record in one piece (write_last) never needs it.
  if (buffer_.empty()) {
    spare().lend(buffer_);
    buffer_.clear();
  }
  buffer_.append(bytes);
  if (buffer_.size() >= kFlushAt) flush_buffer();
  return ok_;
}

bool AppendFile::write_last(std::string_view bytes) {
  if (!ok_ || fd_ < 0 || !buffer_.empty()) return write(bytes);
  if (bytes.empty()) return true;
  ok_ = write_all(calls_, fd_, bytes.data(), bytes.size());
  if (ok_) size_ += static_cast<std::int64_t>(bytes.size());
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
  return !created_ || sync_directory_of(host_, calls_);
}

bool AppendFile::commit(bool durable) {
  if (fd_ < 0) return false;
  bool good = flush_buffer();
  if (good && durable) {
    good = calls_.fsync(fd_) == 0;
    if (good && created_) good = sync_directory_of(host_, calls_);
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
  if (lock_file(fd, LOCK_UN) != 0) {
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
  return ::fstat(fd_, &st) == 0 && st.st_size >= start_size_ &&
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
  if (with_directory && created_ && !sync_directory_of(host_, calls_)) return false;
  calls_.close(fd_);  // flushed: a failing close loses nothing
  fd_ = -1;
  return true;
}

bool WrittenFile::sync_directory() { return sync_directory_of(host_, calls_); }

std::string WrittenFile::directory() const { return directory_of(host_); }

}  // namespace dos
