// Name resolution as the programs meet it.  An upper-cased directory
// resolved as a fresh process does (sarvel's network directory,
// "/TMP/X/NET/" for /tmp/x/net/): every component looked up, the root and
// /tmp read on the way.  And a name in that directory opened again and
// again, as a news run opens its packet file for every packet, by a
// resolver that remembers the directory and by one that does not.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/ascii.h"
#include "platform/dos_name.h"
#include "platform/file_calls.h"

namespace {

struct NetworkDirectory {
  NetworkDirectory() {
    std::string templ = "/tmp/x-XXXXXX";
    if (::mkdtemp(templ.data()) == nullptr) std::abort();
    top = templ;
    net = top + "/net";
    if (::mkdir(net.c_str(), 0755) != 0) std::abort();
    const int fd = ::open((net + "/P1.NET").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0) std::abort();
    ::close(fd);
  }
  ~NetworkDirectory() {
    ::unlink((net + "/P1.NET").c_str());
    ::rmdir(net.c_str());
    ::rmdir(top.c_str());
  }
  std::string top, net;
};

void BM_resolve_upper_cased_directory(benchmark::State& state) {
  NetworkDirectory d;
  const std::string name = ascii::to_upper(d.net + "/");
  dos::SystemFileCalls calls;
  for (auto _ : state) {
    dos::NameResolver names(calls, true);
    benchmark::DoNotOptimize(names.resolve_directory(name));
  }
  dos::NameResolver names(calls, true);
  if (names.resolve_directory(name) != d.net + "/") state.SkipWithError("resolved elsewhere");
}
BENCHMARK(BM_resolve_upper_cased_directory);

// The same directory, its own last parts spelled as they are.
void BM_resolve_upper_cased_root_part(benchmark::State& state) {
  NetworkDirectory d;
  const std::string name = "/TMP" + d.net.substr(4) + "/";
  dos::SystemFileCalls calls;
  for (auto _ : state) {
    dos::NameResolver names(calls, true);
    benchmark::DoNotOptimize(names.resolve_directory(name));
  }
  dos::NameResolver names(calls, true);
  if (names.resolve_directory(name) != d.net + "/") state.SkipWithError("resolved elsewhere");
}
BENCHMARK(BM_resolve_upper_cased_root_part);

// P1.NET in the upper-cased directory opened and closed; the argument: 1
// where the resolver remembers directories, 0 where it does not.
void BM_open_in_upper_cased_directory(benchmark::State& state) {
  NetworkDirectory d;
  const std::string name = ascii::to_upper(d.net) + "/P1.NET";
  dos::SystemFileCalls calls;
  dos::NameResolver names(calls, state.range(0) != 0);
  std::string host;
  for (auto _ : state) {
    const int fd = names.on_resolved(
        name, host, [&](const std::string& h) { return calls.open(h.c_str(), O_RDONLY | O_CLOEXEC, 0); });
    if (fd < 0) {
      state.SkipWithError("not found");
      return;
    }
    calls.close(fd);
  }
}
BENCHMARK(BM_open_in_upper_cased_directory)->ArgName("remembering")->Arg(0)->Arg(1);

}  // namespace
