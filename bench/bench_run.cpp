// Times programs for the benchmarks: runs a command RUNS times (each with
// FILE on standard input and its standard output into OUT) and prints the
// median wall time in seconds and the largest peak resident set in KB:
//
//   bench_run [-e] [-n RUNS] [-i FILE] [-o OUT] [-C DIR] -- PROGRAM ARGS...
//
// or times RUNS appends of BYTES bytes to FILE, each flushed to disk and
// closed, the cost of any durable delivery:
//
//   bench_run [-e] [-n RUNS] --append-fsync FILE BYTES
//
// With -e every run's wall time is printed first, one line each, so that
// a caller can take the median over several calls; the last line is the
// summary.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Every run's time, in the order run, when asked for.
void print_each(bool each, const std::vector<double>& times) {
  if (!each) return;
  for (double t : times) std::printf("%.6f\n", t);
}

[[noreturn]] void usage() {
  std::fprintf(stderr,
               "usage: bench_run [-e] [-n RUNS] [-i FILE] [-o OUT] [-C DIR] -- PROGRAM ARGS...\n"
               "       bench_run [-e] [-n RUNS] --append-fsync FILE BYTES\n");
  std::exit(2);
}

int append_fsync(bool each, int runs, const char* file, long bytes) {
  std::vector<char> data(static_cast<std::size_t>(bytes), 'x');
  std::vector<double> times;
  for (int r = 0; r < runs; ++r) {
    double t0 = now();
    int fd = ::open(file, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0 || ::write(fd, data.data(), data.size()) != static_cast<ssize_t>(data.size()) ||
        ::fsync(fd) != 0) {
      std::perror(file);
      return 1;
    }
    ::close(fd);
    times.push_back(now() - t0);
  }
  print_each(each, times);
  std::printf("%.6f 0\n", median(times));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 1;
  const char* input = "/dev/null";
  const char* output = "/dev/null";
  const char* cwd = nullptr;
  bool each = false;
  int i = 1;
  for (; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--") {
      ++i;
      break;
    }
    if (a == "-e") {
      each = true;
      continue;
    }
    if (i + 1 >= argc) usage();
    if (a == "-n") {
      runs = std::atoi(argv[++i]);
    } else if (a == "-i") {
      input = argv[++i];
    } else if (a == "-o") {
      output = argv[++i];
    } else if (a == "-C") {
      cwd = argv[++i];
    } else if (a == "--append-fsync" && i + 2 < argc) {
      return append_fsync(each, runs, argv[i + 1], std::atol(argv[i + 2]));
    } else {
      usage();
    }
  }
  if (i >= argc || runs < 1) usage();
  std::vector<double> times;
  long peak_kb = 0;
  for (int r = 0; r < runs; ++r) {
    double t0 = now();
    pid_t pid = ::fork();
    if (pid < 0) return 1;
    if (pid == 0) {
      int in = ::open(input, O_RDONLY);
      int out = ::open(output, O_WRONLY | O_CREAT | O_APPEND, 0666);
      if (in < 0 || out < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0) _exit(127);
      if (cwd != nullptr && ::chdir(cwd) != 0) _exit(127);
      ::execv(argv[i], argv + i);
      _exit(127);
    }
    int status = 0;
    struct rusage ru;
    if (::wait4(pid, &status, 0, &ru) != pid) return 1;
    times.push_back(now() - t0);
    peak_kb = std::max(peak_kb, ru.ru_maxrss);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::fprintf(stderr, "%s: exit status %d\n", argv[i], WIFEXITED(status) ? WEXITSTATUS(status) : -1);
      return 1;
    }
  }
  print_each(each, times);
  std::printf("%.6f %ld\n", median(times), peak_kb);
  return 0;
}
