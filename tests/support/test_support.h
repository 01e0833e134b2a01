// Helpers for tests: temporary trees, whole-file reads and writes, and
// running the real programs with argv[0] pointing into a program directory.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

// A fresh directory, removed with everything in it at destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The directory, ending in '/'.
  const std::string& path() const { return path_; }
  // path() + rel.
  std::string operator/(std::string_view rel) const { return path_ + std::string(rel); }

 private:
  std::string path_;
};

// Works in another directory for its lifetime, then returns to the one
// before.
class InDirectory {
 public:
  explicit InDirectory(const std::string& dir);
  ~InDirectory();
  InDirectory(const InDirectory&) = delete;
  InDirectory& operator=(const InDirectory&) = delete;

 private:
  std::string old_;
};

// Writes a file whole, creating missing parent directories.
void write_file(const std::string& path, std::string_view bytes);
// The bytes of a file; empty when it is missing (see file_exists).
std::string read_file(const std::string& path);
bool file_exists(const std::string& path);
void make_dirs(const std::string& path);
// The names in a directory, sorted, without "." and "..".
std::vector<std::string> list_dir(const std::string& path);

// Header lines that every reader passes over ("X-Pad: ppp..."), each of at
// most 100 bytes, making exactly `bytes` bytes (0, or at least 8).
std::string padding_lines(std::size_t bytes);

// What `f` writes to standard output: the descriptor is a file meanwhile,
// so the console is no terminal.  Output buffered before is flushed first.
std::string printed(const std::function<void()>& f);

struct RunOptions {
  std::string argv0;                   // what the program sees as argv[0]
  std::string input;                   // bytes on standard input
  std::vector<std::string> env;        // the whole environment, "NAME=value"
  std::string cwd;                     // working directory; empty: unchanged
  long long file_size_limit = -1;      // RLIMIT_FSIZE in bytes; -1: none
  std::vector<std::string> args = {};  // the arguments after argv[0]
  bool stdout_closed = false;          // standard output a pipe whose reader is gone
  int timeout_seconds = 0;             // kill the program (and what it started) after this; 0: wait
  long long memory_limit = -1;         // RLIMIT_AS in bytes; -1: none
};

struct RunResult {
  int status = -1;         // exit status; -1 when killed by a signal
  std::string out;         // standard output
  std::string err;         // standard error
  bool timed_out = false;  // killed after RunOptions::timeout_seconds
};

// Runs `binary` with `options`.  DRELL_PLAIN, where this process has it and
// `options.env` does not name it, is passed on too: the suite run with every
// fast path forced plain runs the programs so.
RunResult run_program(const std::string& binary, const RunOptions& options);

}  // namespace test_support
