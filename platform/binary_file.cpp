#include "platform/binary_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/internal/fd_io.h"
#include "platform/internal/spare_storage.h"

namespace dos {

std::unique_ptr<BinaryFile> BinaryFile::open_read(std::string_view name) {
  int fd = open_readable(name);
  if (fd < 0) return nullptr;
  return std::unique_ptr<BinaryFile>(new BinaryFile(fd));
}

namespace {

// An anonymous file in `dir`, or -1.  Made without a name where the file
// system can (no directory entry is added and taken away again), else
// under a fresh name that is removed at once.
int anonymous_in(std::string dir) {
  int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  std::string templ = std::move(dir) + "/drellXXXXXX";
  fd = ::mkostemp(templ.data(), O_CLOEXEC);
  if (fd >= 0) ::unlink(templ.c_str());  // gone once closed, whatever ends the program
  return fd;
}

}  // namespace

std::unique_ptr<BinaryFile> BinaryFile::open_made(const std::string& host) {
  int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  return std::unique_ptr<BinaryFile>(new BinaryFile(fd));
}

std::unique_ptr<BinaryFile> BinaryFile::anonymous() {
  // In TMPDIR when that directory can take it, else in /tmp, as tmpfile does.
  const char* dir = std::getenv("TMPDIR");
  int fd = dir != nullptr && *dir != '\0' ? anonymous_in(dir) : -1;
  if (fd < 0) fd = anonymous_in("/tmp");
  if (fd < 0) return nullptr;
  return std::unique_ptr<BinaryFile>(new BinaryFile(fd));
}

namespace {
SpareStorage spare_storage;  // of the BinaryFile closed last
}  // namespace

void* BinaryFile::operator new(std::size_t size) { return spare_storage.allocate(size); }

void BinaryFile::operator delete(void* storage) noexcept { spare_storage.release(storage); }

BinaryFile::~BinaryFile() { ::close(fd_); }

bool BinaryFile::write(std::string_view bytes) { return write_all(fd_, bytes.data(), bytes.size()); }

long BinaryFile::read(char* data, std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
    ssize_t n = ::read(fd_, data + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return static_cast<long>(got);
}

long BinaryFile::read_at(std::int64_t offset, char* data, std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
    ssize_t n = ::pread(fd_, data + got, size - got, static_cast<off_t>(offset) + static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return static_cast<long>(got);
}

bool BinaryFile::rewind() { return ::lseek(fd_, 0, SEEK_SET) == 0; }

std::int64_t BinaryFile::size() const {
  struct stat st;
  if (::fstat(fd_, &st) != 0) return -1;
  return st.st_size;
}

}  // namespace dos
