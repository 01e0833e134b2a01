/*
 * Gives tests scratch directories, simple file access, and two ways to capture output. printed()
 * redirects this process's own standard output around a function, while run_program() starts
 * another program with its three standard streams on files in a TempDir and reads them back when
 * it has ended. Both rely on TempDir to remove the files afterwards.
 */
#include "tests/support/test_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "platform/console.h"

namespace test_support {

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string templ = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/drell-test-XXXXXX";
  // mkdtemp() writes the final name over the X's in place, so it needs the string's own buffer.
  if (::mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = templ + "/";
}

TempDir::~TempDir() {
  std::error_code ec;
  // Make every directory writable again so that the tree can go.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    // The iterator enters a directory only on its next step, so the mode is mended in time.
    // Symlinks are left out because chmod() would follow them out of the tree.
    if (it->is_directory(ec) && !it->is_symlink(ec)) ::chmod(it->path().c_str(), 0755);
  }
  ::chmod(path_.c_str(), 0755);
  std::filesystem::remove_all(path_, ec);
}

InDirectory::InDirectory(const std::string& dir) : old_(std::filesystem::current_path().string()) {
  std::filesystem::current_path(dir);
}

InDirectory::~InDirectory() {
  std::error_code ec;
  std::filesystem::current_path(old_, ec);
}

void make_dirs(const std::string& path) {
  // The error is dropped here; a directory that could not be made shows up when something is
  // written into it.
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
}

void write_file(const std::string& path, std::string_view bytes) {
  auto slash = path.rfind('/');
  if (slash != std::string::npos) make_dirs(path.substr(0, slash));
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string read_file(const std::string& path) {
  // A file that cannot be opened gives the same empty text as an empty one.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool file_exists(const std::string& path) {
  struct stat st;
  // lstat() does not follow links, so a dangling symlink counts as existing.
  return ::lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> list_dir(const std::string& path) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(path.c_str())) {
    while (const dirent* e = ::readdir(d)) {
      std::string n = e->d_name;
      if (n != "." && n != "..") names.push_back(n);
    }
    ::closedir(d);
  }
  // readdir() promises no order, so the names are sorted to compare alike on each run.
  std::sort(names.begin(), names.end());
  return names;
}

std::string padding_lines(std::size_t bytes) {
  std::string lines;
  while (bytes > 0) {
    // Takes 100 bytes while at least 200 remain, then halves, so that no short rest is left: 250
    // gives lines of 100, 75 and 75. Only a request for 1 to 7 bytes throws. "X-Pad: " and the
    // newline are 8 bytes, hence n - 8 letters.
    const std::size_t n = bytes >= 200 ? 100 : bytes > 100 ? bytes / 2 : bytes;
    if (n < 8) throw std::invalid_argument("a padding line takes at least 8 bytes");
    lines += "X-Pad: " + std::string(n - 8, 'p') + "\n";
    bytes -= n;
  }
  return lines;
}

std::string printed(const std::function<void()>& f) {
  TempDir dir;
  const std::string name = dir / "stdout";
  // Text buffered earlier has to leave now, or it would land in the capture.
  dos::flush_output();
  const int file = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int saved = ::dup(STDOUT_FILENO);
  if (file < 0 || saved < 0 || ::dup2(file, STDOUT_FILENO) < 0)
    throw std::runtime_error("cannot capture stdout");
  ::close(file);
  // Flushes first, so that what `f` printed reaches the file before the old descriptor returns.
  auto restore = [saved] {
    dos::flush_output();
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
  };
  try {
    f();
  } catch (...) {
    restore();
    throw;
  }
  restore();
  return read_file(name);
}

RunResult run_program(const std::string& binary, const RunOptions& options) {
  TempDir io;
  // With files instead of pipes, the program can write any amount without someone reading along.
  std::string in_path = io / "stdin", out_path = io / "stdout", err_path = io / "stderr";
  write_file(in_path, options.input);

  std::vector<std::string> env = options.env;
  const char* plain = std::getenv("DRELL_PLAIN");
  // A value the caller put into options.env wins over the inherited one.
  if (plain != nullptr && std::none_of(env.begin(), env.end(),
                                       [](const std::string& e) { return e.starts_with("DRELL_PLAIN="); }))
    env.push_back(std::string("DRELL_PLAIN=") + plain);
  // envp and argv point into `env` and `args`, which must not change from here to execve().
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string argv0 = options.argv0.empty() ? binary : options.argv0;
  std::vector<std::string> args = options.args;
  std::vector<char*> argv = {argv0.data()};
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    int in = ::open(in_path.c_str(), O_RDONLY);
    int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0) ::_exit(126);
    if (options.timeout_seconds > 0) ::setpgid(0, 0);  // so that a timeout ends its children too
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    // A pipe whose read end is closed makes the program's first write raise SIGPIPE.
    if (options.stdout_closed) {
      int p[2];
      if (::pipe(p) != 0) ::_exit(126);
      ::close(p[0]);
      ::dup2(p[1], 1);
      ::close(p[1]);
      ::signal(SIGPIPE, SIG_DFL);  // as a shell starts a program
    }
    if (!options.cwd.empty() && ::chdir(options.cwd.c_str()) != 0) ::_exit(126);
    // The limit covers the files that receive stdout and stderr as well; a negative value sets
    // none.
    if (options.file_size_limit >= 0) {
      struct rlimit rl;
      rl.rlim_cur = rl.rlim_max = static_cast<rlim_t>(options.file_size_limit);
      ::setrlimit(RLIMIT_FSIZE, &rl);
    }
    if (options.memory_limit >= 0) {
      struct rlimit rl;
      rl.rlim_cur = rl.rlim_max = static_cast<rlim_t>(options.memory_limit);
      ::setrlimit(RLIMIT_AS, &rl);
    }
    ::execve(binary.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  int status = 0;
  RunResult r;
  if (options.timeout_seconds > 0) {
    ::setpgid(pid, pid);  // as the child does, whichever comes first
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.timeout_seconds);
    for (;;) {
      pid_t done = ::waitpid(pid, &status, WNOHANG);
      if (done == pid || (done < 0 && errno != EINTR)) break;
      // The negative id kills the whole process group, so the program's children end with it.
      if (std::chrono::steady_clock::now() >= deadline) {
        ::kill(-pid, SIGKILL);
        ::kill(pid, SIGKILL);
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        r.timed_out = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  } else {
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  // Death by a signal, a timeout's SIGKILL included, gives -1.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = read_file(out_path);
  r.err = read_file(err_path);
  return r;
}

}  // namespace test_support
