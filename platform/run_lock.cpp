/*
 * Opens a directory and tries flock on it without waiting; a RunLock then owns the descriptor, and
 * closing it in the destructor gives up the lock.
 */
#include "platform/run_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/internal/fd_io.h"

namespace dos {

RunLock::Outcome RunLock::take(NameResolver& names, std::string_view dir, std::unique_ptr<RunLock>& lock) {
  FileCalls& calls = names.calls();
  std::string host = names.resolve(std::string(dir) + ".");
  int fd = calls.open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) return Outcome::kUnavailable;
  if (lock_file(calls, fd, LOCK_EX | LOCK_NB) != 0) {
    // errno is read before close, which may change it.
    const bool held = errno == EWOULDBLOCK;
    calls.close(fd);
    return held ? Outcome::kHeld : Outcome::kUnavailable;
  }
  lock.reset(new RunLock(calls, fd));
  return Outcome::kLocked;
}

RunLock::~RunLock() { calls_.close(fd_); }

}  // namespace dos
