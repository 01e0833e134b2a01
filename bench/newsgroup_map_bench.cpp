// Micro-benchmarks of the NEWS.LST search on maps of two shapes: the
// bench spools' map (400 entries "bench.areaN.talk" that differ only in
// their digits) and one shaped like a real map (some hundreds of real
// newsgroup names under comment lines, runs of blanks, comments), with DOS
// and with Unix line ends.  Each iteration looks up the next of the map's
// own names and of names it lacks, in turn.
//
// BM_search: the search of the bytes as read, in memory, a byte at a time.
// BM_memo: the search remembered for bytes searched before, as most
// lookups of a run find it (the bytes in a buffer of their own, compared
// with the memo's copy).  BM_lookup: the whole lookup with its open, read
// and close of the file, with the run's memo (memo), with the memo bypassed
// (bypassed), and reading the map line by line (lines); with the user CPU
// per lookup (`user`).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dos_name.h"
#include "platform/file_calls.h"
#include "tests/support/news_map_sample.h"
#include "tolvan/newsgroup_map.h"
#include "tolvan/newsgroup_map_memo.h"
#include "tolvan/newsgroup_map_scan.h"

namespace {

enum Shape { kBenchMap, kRealDos, kRealUnix };

struct Map {
  std::string bytes;
  std::vector<std::string> names;
};

Map make_map(std::int64_t shape) {
  Map m;
  if (shape == kBenchMap) {
    m.bytes = "; bench map\r\n";
    for (int i = 0; i < 400; ++i) {
      if (i % 10 == 9) {
        m.bytes += "NONE";
      } else {
        if (i % 3 == 0) m.bytes += 'G';
        m.bytes += std::to_string(i % 3 == 0 ? i : i + 1);
      }
      m.bytes.append(" bench.area")
          .append(std::to_string(i))
          .append(".talk ; area ")
          .append(std::to_string(i));
      m.bytes += "\r\n";
    }
    for (int i = 0; i < 450; ++i) m.names.push_back("bench.area" + std::to_string(i) + ".talk");
    return m;
  }
  const std::string dos = test_support::news_map_sample();
  for (char c : dos) {
    if (shape == kRealDos || c != '\r') m.bytes += c;
  }
  m.names = test_support::news_map_groups();
  for (const std::string& g : test_support::news_map_strangers()) m.names.push_back(g);
  return m;
}

void BM_search(benchmark::State& state) {
  const Map m = make_map(state.range(0));
  std::size_t next = 0;
  for (auto _ : state) {
    const tolvan::WantedGroup group(m.names[next]);
    benchmark::DoNotOptimize(tolvan::scan_map(m.bytes, group));
    next = next + 1 == m.names.size() ? 0 : next + 1;
  }
}
BENCHMARK(BM_search)->ArgName("bench0_dos1_unix2")->DenseRange(kBenchMap, kRealUnix);

void BM_memo(benchmark::State& state) {
  const Map m = make_map(state.range(0));
  tolvan::MapMemo memo;
  const std::string bytes = m.bytes;
  std::size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(memo.scan(bytes, m.names[next]));
    next = next + 1 == m.names.size() ? 0 : next + 1;
  }
}
BENCHMARK(BM_memo)->ArgName("bench0_dos1_unix2")->DenseRange(kBenchMap, kRealUnix);

double user_seconds() {
  rusage use{};
  ::getrusage(RUSAGE_SELF, &use);
  return static_cast<double>(use.ru_utime.tv_sec) + static_cast<double>(use.ru_utime.tv_usec) * 1e-6;
}

enum How { kMemo, kBypassed, kLines };

template <How how>
void BM_lookup(benchmark::State& state) {
  const Map m = make_map(state.range(0));
  const char* base = std::getenv("TMPDIR");
  std::string dir =
      std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/newsgroup-map-bench-XXXXXX";
  if (::mkdtemp(dir.data()) == nullptr) std::abort();
  dir += "/";
  std::ofstream(dir + "NEWS.LST", std::ios::binary) << m.bytes;
  tolvan::MapMemo memo(how == kBypassed);
  std::size_t next = 0;
  dos::SystemFileCalls calls;
  dos::NameResolver names(calls, true);
  const double user_before = user_seconds();
  for (auto _ : state) {
    benchmark::DoNotOptimize(how == kLines ? tolvan::find_subtype_by_lines(names, dir, m.names[next])
                                           : tolvan::find_subtype(names, dir, m.names[next], memo));
    next = next + 1 == m.names.size() ? 0 : next + 1;
  }
  state.counters["user"] =
      benchmark::Counter(user_seconds() - user_before, benchmark::Counter::kAvgIterations);
  ::unlink((dir + "NEWS.LST").c_str());
  ::rmdir(dir.c_str());
}
BENCHMARK(BM_lookup<kMemo>)
    ->Name("BM_lookup/memo")
    ->ArgName("bench0_dos1_unix2")
    ->DenseRange(kBenchMap, kRealUnix);
BENCHMARK(BM_lookup<kBypassed>)
    ->Name("BM_lookup/bypassed")
    ->ArgName("bench0_dos1_unix2")
    ->DenseRange(kBenchMap, kRealUnix);
BENCHMARK(BM_lookup<kLines>)
    ->Name("BM_lookup/lines")
    ->ArgName("bench0_dos1_unix2")
    ->DenseRange(kBenchMap, kRealUnix);

}  // namespace
