/*
 * Opens the directory and keeps its descriptor in the RunLock, because the flock lasts only while
 * that open does: closing the descriptor is the release.
 */
#include "platform/run_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/dos_name.h"
#include "platform/internal/fd_io.h"

namespace dos {

RunLock::Outcome RunLock::take(std::string_view dir, std::unique_ptr<RunLock>& lock) {
  // The dot turns an empty `dir` into ".".
  std::string host = resolve(std::string(dir) + ".");
  int fd = ::open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Outcome::kUnavailable;
  if (lock_file(fd, LOCK_EX | LOCK_NB) != 0) {
    // Taken before close, which may change errno.
    const bool held = errno == EWOULDBLOCK;
    ::close(fd);
    return held ? Outcome::kHeld : Outcome::kUnavailable;
  }
  lock.reset(new RunLock(fd));
  return Outcome::kLocked;
}

RunLock::~RunLock() { ::close(fd_); }

}  // namespace dos
