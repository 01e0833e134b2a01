/*
 * Supplies what the harnesses run on: scratch files, a name resolver and the check that turns a
 * broken property into an abort. The directory and the resolver are function-local statics, so
 * inputs run in one process share them, and write_whole replaces a file left by an earlier input.
 * check_text_reads works out the expected text itself with text_mode, then holds the reads of
 * dos::TextReader against it.
 */
#include "fuzz/fuzz_support.h"

#include "platform/file_calls.h"

#include "platform/text_reader.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fuzz {

dos::NameResolver& names() {
  // Declared before the resolver built on it, so it is constructed first and destroyed last.
  static dos::SystemFileCalls calls;
  static dos::NameResolver resolver(calls, false);
  return resolver;
}

namespace {

std::string make_private_dir() {
  const char* base = std::getenv("TMPDIR");
  std::string templ = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/drell-fuzz-XXXXXX";
  // mkdtemp overwrites the six X characters in place, so templ holds the real name afterwards.
  if (::mkdtemp(templ.data()) == nullptr) {
    std::perror("mkdtemp");
    std::abort();
  }
  return templ + "/";
}

struct RemovedAtExit {
  std::string path = make_private_dir();
  ~RemovedAtExit() {
    // With an error code passed, a failed removal does not throw out of the destructor. An abort
    // skips the destructor, so the directory of a failed check stays on disk.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

// The text a DOS text-mode read gives for `bytes`.
std::string text_mode(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    // The bytes "ab\r\ncd\x1a" followed by "ef" give "ab\ncd".
    if (c == '\x1a') break;
    if (c != '\r') out.push_back(c);
  }
  return out;
}

}  // namespace

const std::string& private_dir() {
  static RemovedAtExit dir;
  return dir.path;
}

std::string read_back(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> entries(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = ::opendir(dir.c_str());
  check(d != nullptr, "cannot read a directory");
  while (const dirent* e = ::readdir(d)) {
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
  }
  ::closedir(d);
  return names;
}

void write_whole(const std::string& path, std::string_view bytes) {
  // A new file each time: truncating a file on ext4 flushes it at the close,
  // which would slow every execution down to disk speed.
  ::unlink(path.c_str());
  // O_EXCL makes the open fail if the old file is still there, so old bytes never mix with new
  // ones.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  check(fd >= 0, "cannot create a file in the private directory");
  std::size_t done = 0;
  while (done < bytes.size()) {
    // One write may take only part of the bytes, hence the loop; a result of 0 or -1 aborts.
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
  // Without a LF, lf is npos and substr takes the whole input, leaving rest empty.
  first = input.substr(0, lf);
  rest = lf == std::string_view::npos ? std::string_view() : input.substr(lf + 1);
}

void check_text_reads(const std::string& name, std::string_view bytes, std::size_t limit) {
  const std::string expected = text_mode(bytes);
  auto in = dos::TextReader::open(names(), name);
  check(in != nullptr, "a file in the private directory cannot be opened");
  std::string line, all, first;
  while (in->read_line(line, limit)) {
    check(!line.empty() && line.size() <= limit, "a read outside 1..limit characters");
    const std::string::size_type lf = line.find('\n');
    check(lf == std::string::npos || lf == line.size() - 1, "a LF inside a read");
    // With limit 4, "abcdef\n" must come as "abcd" and "ef\n"; only the last read may be short
    // without a LF.
    check(lf != std::string::npos || line.size() == limit || all.size() + line.size() == expected.size(),
          "a read cut short before the limit, a LF or the end");
    if (all.empty()) first = line;
    all += line;
    // Since no read is empty, this bound also ends the loop for a reader that never reports the
    // end.
    check(all.size() <= expected.size(), "reads run past the text");
  }
  check(!in->failed(), "a read of a regular file failed");
  check(all == expected, "the reads differ from the file in text mode");
  check(in->rewind(), "the file cannot be rewound");
  if (in->read_line(line, limit)) {
    check(line == first, "the first read after a rewind differs");
  } else {
    check(first.empty(), "nothing to read after a rewind");
  }
}

}  // namespace fuzz
