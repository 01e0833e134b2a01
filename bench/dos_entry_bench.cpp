// The two ways to find the entry that a DOS-style name component names, in
// directories of 10 to 14,000 packet files (a gigabyte of news leaves about
// 14,000 in the network directory): one reading of the whole directory, or
// an lstat of each of the component's spellings.  A component that is not
// there (a new packet file) is the case that costs most either way.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/dos_entry.h"
#include "platform/file_calls.h"

namespace {

std::string packet_name(long i) {
  std::string s = "P";
  s += std::to_string(i);
  s += ".NET";
  return s;
}

struct PacketDirectory {
  explicit PacketDirectory(int files) : files(files) {
    const char* base = std::getenv("TMPDIR");
    std::string templ =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/dos-entry-bench-XXXXXX";
    if (::mkdtemp(templ.data()) == nullptr) std::abort();
    dir = templ + "/";
    for (int i = 1; i <= files; ++i) {
      const int fd = ::open(name(i).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
      if (fd < 0) std::abort();
      ::close(fd);
    }
  }
  ~PacketDirectory() {
    for (int i = 1; i <= files; ++i) ::unlink(name(i).c_str());
    ::rmdir(dir.c_str());
  }
  std::string name(int i) const { return dir + packet_name(i); }
  int files;
  std::string dir;
};

void BM_entry_by_reading(benchmark::State& state) {
  PacketDirectory d(static_cast<int>(state.range(0)));
  dos::SystemFileCalls calls;
  for (auto _ : state) benchmark::DoNotOptimize(dos::entry_by_reading(calls, d.dir, "P99999.NET"));
  state.SetItemsProcessed(state.iterations() * state.range(0));  // entries read
}
BENCHMARK(BM_entry_by_reading)->Arg(10)->Arg(100)->Arg(1000)->Arg(14000);

// New names each time, as a run makes them: no lookup of the same absent
// name before it.
void BM_entry_by_spellings(benchmark::State& state) {
  PacketDirectory d(static_cast<int>(state.range(0)));
  dos::SystemFileCalls calls;
  dos::Entry entry;
  long n = 100000;
  for (auto _ : state)
    benchmark::DoNotOptimize(dos::entry_by_spellings(calls, d.dir, packet_name(n++), entry));
  state.SetItemsProcessed(state.iterations() * 16);  // lstat calls
}
BENCHMARK(BM_entry_by_spellings)->Arg(10)->Arg(14000);

}  // namespace
