/*
 * Puts a message on descriptor 0 and replaces the process with another program.
 * bytes_as_standard_input has to come before run_program, since the new program inherits
 * descriptor 0 and a successful execv does not return.
 */
#include "unmime/handover.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace unmime {
namespace {

std::string temp_dir() {
  const char* dir = std::getenv("TMPDIR");
  return dir != nullptr && *dir != '\0' ? dir : "/tmp";
}

// A temporary file open for reading and writing, already unlinked.
int anonymous_file(dos::FileCalls& calls) {
  const std::string dir = temp_dir();
#ifdef O_TMPFILE
  // Not every file system supports O_TMPFILE, so a failure here falls through to a named file that
  // is unlinked at once.
  const int fd = calls.open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
#endif
  std::string name = dir + "/unmime.XXXXXX";
  const int named = calls.make_temp(name.data());
  if (named >= 0) calls.unlink(name.c_str());
  return named;
}

}  // namespace

void run_program(const std::string& path, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  // execv finds the end of the arguments by this null pointer.
  argv.push_back(nullptr);
  execv(path.c_str(), argv.data());
}

bool write_all(dos::FileCalls& calls, int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = calls.write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A write may take only part: 4 of 10 bytes taken leaves 6 for the next round.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool bytes_as_standard_input(dos::FileCalls& calls, std::string_view bytes) {
  const int fd = anonymous_file(calls);
  if (fd < 0) return false;
  // Writing leaves the offset at the end and dup2 shares it, so without the rewind the program
  // would read nothing.
  const bool ok = write_all(calls, fd, bytes) && calls.lseek(fd, 0, SEEK_SET) == 0 && dup2(fd, 0) == 0;
  calls.close(fd);
  return ok;
}

}  // namespace unmime
