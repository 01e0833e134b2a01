/*
 * Deletes, classifies and flushes by path. Functions that take a NameResolver go through its
 * on_resolved or resolve and use its FileCalls, while those that take a host path use it as given.
 */
#include "platform/file_ops.h"

#include <fcntl.h>

#include <cerrno>

#include "platform/internal/fd_io.h"

namespace dos {

bool remove_file(NameResolver& names, std::string_view name) {
  FileCalls& calls = names.calls();
  std::string host;
  return names.on_resolved(name, host, [&calls](const std::string& h) {
    return h.empty() ? -1 : calls.unlink(h.c_str());
  }) == 0;
}

bool remove_host_file(FileCalls& calls, const std::string& host) { return calls.unlink(host.c_str()) == 0; }

bool delete_file(NameResolver& names, std::string_view name) {
  // Unlinked where the name most likely is: one call when it is there.
  FileCalls& calls = names.calls();
  std::string host;
  // errno is looked at only after a failed call, and on_resolved leaves it from the last attempt,
  // so ENOENT here means that the resolved name was missing too.
  return names.on_resolved(name, host, [&calls](const std::string& h) { return calls.unlink(h.c_str()); }) ==
             0 ||
         errno == ENOENT;
}

bool is_directory(NameResolver& names, std::string_view name) {
  return !name.empty() && host_is_directory(names.calls(), names.resolve(name));
}

std::string directory_of(const std::string& host_path) {
  std::string::size_type slash = host_path.rfind('/');
  // "a/b.net" gives "a" and "b.net" gives "."; "/b.net" has its slash at 0, where the substr would
  // give an empty string, hence the case of its own.
  return slash == std::string::npos ? std::string(".")
         : slash == 0               ? std::string("/")
                                    : host_path.substr(0, slash);
}

bool sync_directory_of(FileCalls& calls, const std::string& host_path) {
  const std::string dir = directory_of(host_path);
  int fd = calls.open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) return false;
  bool ok = calls.fsync(fd) == 0;
  calls.close(fd);
  return ok;
}

}  // namespace dos
