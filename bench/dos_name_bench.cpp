// Resolving an upper-cased directory as a fresh process does (sarvel's
// network directory, "/TMP/X/NET/" for /tmp/x/net/): nothing remembered, so
// every component is looked up, the root and /tmp read on the way.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/ascii.h"
#include "platform/dos_name.h"

namespace {

struct NetworkDirectory {
  NetworkDirectory() {
    std::string templ = "/tmp/x-XXXXXX";
    if (::mkdtemp(templ.data()) == nullptr) std::abort();
    top = templ;
    net = top + "/net";
    if (::mkdir(net.c_str(), 0755) != 0) std::abort();
  }
  ~NetworkDirectory() {
    ::rmdir(net.c_str());
    ::rmdir(top.c_str());
  }
  std::string top, net;
};

void BM_resolve_upper_cased_directory(benchmark::State& state) {
  NetworkDirectory d;
  const std::string name = ascii::to_upper(d.net + "/");
  for (auto _ : state) {
    dos::forget_resolved_directories();
    benchmark::DoNotOptimize(dos::resolve_directory(name));
  }
  if (dos::resolve_directory(name) != d.net + "/") state.SkipWithError("resolved elsewhere");
}
BENCHMARK(BM_resolve_upper_cased_directory);

// The same directory, its own last parts spelled as they are.
void BM_resolve_upper_cased_root_part(benchmark::State& state) {
  NetworkDirectory d;
  const std::string name = "/TMP" + d.net.substr(4) + "/";
  for (auto _ : state) {
    dos::forget_resolved_directories();
    benchmark::DoNotOptimize(dos::resolve_directory(name));
  }
  if (dos::resolve_directory(name) != d.net + "/") state.SkipWithError("resolved elsewhere");
}
BENCHMARK(BM_resolve_upper_cased_root_part);

}  // namespace
