#include "platform/file_ops.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos_name.h"
#include "platform/internal/fd_io.h"

namespace dos {

namespace {
// The host path of a file deleted, kept from call to call so that a run
// deleting a file per article builds each path without an allocation.
std::string& deleted_path() {
  thread_local std::string path;
  return path;
}
}  // namespace

bool remove_file(std::string_view name) {
  std::string& host = deleted_path();
  return on_resolved(name, host, [](const std::string& h) { return h.empty() ? -1 : ::unlink(h.c_str()); }) ==
         0;
}

bool remove_host_file(const std::string& host) { return ::unlink(host.c_str()) == 0; }

bool delete_file(std::string_view name, FileCalls& calls) {
  // Unlinked where the name most likely is: one call when it is there.
  std::string& host = deleted_path();
  return on_resolved(name, host, [&calls](const std::string& h) { return calls.unlink(h.c_str()); }) == 0 ||
         errno == ENOENT;
}

bool is_directory(std::string_view name) { return !name.empty() && host_is_directory(resolve(name)); }

std::string directory_of(const std::string& host_path) {
  std::string::size_type slash = host_path.rfind('/');
  return slash == std::string::npos ? std::string(".")
         : slash == 0               ? std::string("/")
                                    : host_path.substr(0, slash);
}

bool sync_directory_of(const std::string& host_path, FileCalls& calls) {
  const std::string dir = directory_of(host_path);
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = calls.fsync(fd) == 0;
  ::close(fd);
  return ok;
}

}  // namespace dos
