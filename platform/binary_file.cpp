#include "platform/binary_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/internal/fd_io.h"

namespace dos {

std::unique_ptr<BinaryFile> BinaryFile::open_read(NameResolver& names, std::string_view name) {
  int fd = open_readable(names, name);
  if (fd < 0) return nullptr;
  return std::unique_ptr<BinaryFile>(new BinaryFile(names.calls(), fd));
}

namespace {

// An anonymous file in `dir`, or -1.  Made without a name where the file
// system can (no directory entry is added and taken away again), else
// under a fresh name that is removed at once.
int anonymous_in(FileCalls& calls, std::string dir) {
  int fd = calls.open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  std::string templ = std::move(dir) + "/drellXXXXXX";
  fd = calls.make_temp(templ.data());
  if (fd >= 0) calls.unlink(templ.c_str());  // gone once closed, whatever ends the program
  return fd;
}

}  // namespace

std::unique_ptr<BinaryFile> BinaryFile::open_made(FileCalls& calls, const std::string& host) {
  int fd = calls.open(host.c_str(), O_RDONLY | O_CLOEXEC, 0);
  if (fd < 0) return nullptr;
  return std::unique_ptr<BinaryFile>(new BinaryFile(calls, fd));
}

std::unique_ptr<BinaryFile> BinaryFile::anonymous(FileCalls& calls) {
  // In TMPDIR when that directory can take it, else in /tmp, as tmpfile does.
  const char* dir = std::getenv("TMPDIR");
  int fd = dir != nullptr && *dir != '\0' ? anonymous_in(calls, dir) : -1;
  if (fd < 0) fd = anonymous_in(calls, "/tmp");
  if (fd < 0) return nullptr;
  return std::unique_ptr<BinaryFile>(new BinaryFile(calls, fd));
}

BinaryFile::~BinaryFile() { calls_.close(fd_); }

bool BinaryFile::write(std::string_view bytes) { return write_all(calls_, fd_, bytes.data(), bytes.size()); }

long BinaryFile::read(char* data, std::size_t size) { return read_all(calls_, fd_, data, size, -1); }

long BinaryFile::read_at(std::int64_t offset, char* data, std::size_t size) {
  if (offset < 0) return -1;
  return read_all(calls_, fd_, data, size, static_cast<off_t>(offset));
}

bool BinaryFile::rewind() { return calls_.lseek(fd_, 0, SEEK_SET) == 0; }

std::int64_t BinaryFile::size() const {
  struct stat st;
  if (calls_.fstat(fd_, &st) != 0) return -1;
  return st.st_size;
}

}  // namespace dos
