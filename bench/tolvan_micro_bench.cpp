// Micro-benchmarks of the news importer's inner loops: one NEWS.LST lookup
// (the map is read afresh every time) and the parse pass over a batch.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/dos_name.h"
#include "platform/file_calls.h"
#include "platform/text_reader.h"
#include "tolvan/batch_parse.h"
#include "tolvan/newsgroup_map.h"

namespace {

struct Scratch {
  Scratch() {
    const char* base = std::getenv("TMPDIR");
    std::string templ =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/tolvan-bench-XXXXXX";
    if (::mkdtemp(templ.data()) == nullptr) std::abort();
    dir = templ + "/";
  }
  ~Scratch() {
    for (const char* f : {"NEWS.LST", "D.DAT"}) ::unlink((dir + f).c_str());
    ::rmdir(dir.c_str());
  }
  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream(dir + name, std::ios::binary) << bytes;
  }
  std::string dir;
};

void BM_find_subtype(benchmark::State& state) {
  Scratch s;
  const int lines = static_cast<int>(state.range(0));
  std::string map;
  for (int i = 0; i < lines; ++i)
    map += std::to_string(i + 1) + " bench.area" + std::to_string(i) + ".talk\r\n";
  s.write("NEWS.LST", map);
  const std::string last = "bench.area" + std::to_string(lines - 1) + ".talk";
  dos::SystemFileCalls calls;
  dos::NameResolver names(calls, true);
  tolvan::MapMemo memo;
  for (auto _ : state) benchmark::DoNotOptimize(tolvan::find_subtype(names, s.dir, last, memo));
}
BENCHMARK(BM_find_subtype)->Arg(100)->Arg(500);

// The map of the bench spools: 400 lines with CR LF ends and comments,
// numbered, named and NONE subtypes, and a lookup of the entry near the
// start, in the middle, at the end, or of a newsgroup it lacks; by the
// search of the map as read and by reading it line by line.
enum MapEntry { kStart, kMiddle, kEnd, kMissing };

std::string bench_map() {
  std::string map = "; bench map\r\n";
  for (int i = 0; i < 400; ++i) {
    std::string line = i % 10 == 9 ? "NONE" : i % 3 == 0 ? "G" : "";
    if (i % 10 != 9) line += std::to_string(i % 3 == 0 ? i : i + 1);
    line.append(" bench.area").append(std::to_string(i)).append(".talk ; area ").append(std::to_string(i));
    map.append(line).append("\r\n");
  }
  return map;
}

std::string bench_group(std::int64_t entry) {
  switch (entry) {
    case kStart:
      return "bench.area3.talk";
    case kMiddle:
      return "bench.area200.talk";
    case kEnd:
      return "bench.area398.talk";
    default:
      return "bench.area400.talk";
  }
}

// User CPU seconds of the process so far: most of a lookup's time is the
// kernel's open, read and close, the same for every way of searching.
double user_seconds() {
  rusage use{};
  ::getrusage(RUSAGE_SELF, &use);
  return static_cast<double>(use.ru_utime.tv_sec) + static_cast<double>(use.ru_utime.tv_usec) * 1e-6;
}

template <std::string (*Lookup)(dos::NameResolver&, const std::string&, std::string_view)>
void BM_bench_map(benchmark::State& state) {
  Scratch s;
  s.write("NEWS.LST", bench_map());
  const std::string group = bench_group(state.range(0));
  dos::SystemFileCalls calls;
  dos::NameResolver names(calls, true);
  const double user_before = user_seconds();
  for (auto _ : state) benchmark::DoNotOptimize(Lookup(names, s.dir, group));
  // Shown per lookup.
  state.counters["user"] =
      benchmark::Counter(user_seconds() - user_before, benchmark::Counter::kAvgIterations);
}
// What a lookup cannot do without: open the map, read it (up to its end
// when it holds no entry), close it; as the floor program does.
std::string floor_lookup(dos::NameResolver&, const std::string& dir, std::string_view group) {
  static char block[64 * 1024];
  const int fd = ::open((dir + "NEWS.LST").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) std::abort();
  ssize_t n = ::read(fd, block, sizeof block);
  if (n > 0 && group == bench_group(kMissing)) n = ::read(fd, block, sizeof block);
  ::close(fd);
  return n < 0 ? "" : "NONE";
}

// The lookup of a run, with the run's memo.
std::string memo_lookup(dos::NameResolver& names, const std::string& dir, std::string_view group) {
  static tolvan::MapMemo memo;  // the run's, for this benchmark's lookups
  return tolvan::find_subtype(names, dir, group, memo);
}

BENCHMARK(BM_bench_map<floor_lookup>)->ArgName("start0_middle1_end2_missing3")->DenseRange(kStart, kMissing);
BENCHMARK(BM_bench_map<memo_lookup>)->ArgName("start0_middle1_end2_missing3")->DenseRange(kStart, kMissing);
BENCHMARK(BM_bench_map<tolvan::find_subtype_by_lines>)
    ->ArgName("start0_middle1_end2_missing3")
    ->DenseRange(kStart, kMissing);

class NullSink : public tolvan::ArticleSink {
 public:
  void begin_body() override {}
  void body_line(std::string_view line) override { bytes += line.size(); }
  void end_body(const tolvan::ArticleHeader&) override {}
  std::size_t bytes = 0;
};

void BM_parse_batch(benchmark::State& state) {
  Scratch s;
  std::string batch;
  for (int a = 0; a < 1000; ++a) {
    batch += "#! rnews 500\nFrom: user@site\nNewsgroups: bench.a,bench.b\nSubject: number " +
             std::to_string(a) + "\nDate: today\n\n";
    for (int l = 0; l < 20; ++l) batch += std::string(60, 'x') + "\n";
  }
  s.write("D.DAT", batch);
  dos::SystemFileCalls calls;
  dos::NameResolver names(calls, true);
  for (auto _ : state) {
    auto in = dos::TextReader::open(names, s.dir + "D.DAT");
    tolvan::ArticleHeader h;
    NullSink sink;
    tolvan::parse_batch(*in, h, sink);
    benchmark::DoNotOptimize(sink.bytes);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(batch.size()));
}
BENCHMARK(BM_parse_batch);

}  // namespace
