#include "fuzz/fuzz_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace fuzz {
namespace {

std::string make_private_dir() {
  const char* base = std::getenv("TMPDIR");
  std::string templ = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/drell-fuzz-XXXXXX";
  if (::mkdtemp(templ.data()) == nullptr) {
    std::perror("mkdtemp");
    std::abort();
  }
  return templ + "/";
}

struct removed_at_exit {
  std::string path = make_private_dir();
  ~removed_at_exit() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

}  // namespace

const std::string& private_dir() {
  static removed_at_exit dir;
  return dir.path;
}

void write_whole(const std::string& path, std::string_view bytes) {
  // A new file each time: truncating a file on ext4 flushes it at the close,
  // which would slow every execution down to disk speed.
  ::unlink(path.c_str());
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  check(fd >= 0, "cannot create a file in the private directory");
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    check(n > 0, "cannot write a file in the private directory");
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
}

void quiet_stdout() {
  static const bool done = [] {
    std::fflush(stdout);
    return std::freopen("/dev/null", "w", stdout) != nullptr;
  }();
  check(done, "cannot send standard output to /dev/null");
}

void check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "property failed: %s\n", what);
  std::abort();
}

void split_first_line(std::string_view input, std::string_view& first, std::string_view& rest) {
  std::string_view::size_type lf = input.find('\n');
  first = input.substr(0, lf);
  rest = lf == std::string_view::npos ? std::string_view() : input.substr(lf + 1);
}

}  // namespace fuzz
