// Micro-benchmarks of the news importer's inner loops: one NEWS.LST lookup
// (the map is read afresh every time) and the parse pass over a batch.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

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
  for (auto _ : state) benchmark::DoNotOptimize(tolvan::find_subtype(s.dir, last));
}
BENCHMARK(BM_find_subtype)->Arg(100)->Arg(500);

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
  for (auto _ : state) {
    auto in = dos::TextReader::open(s.dir + "D.DAT");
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
