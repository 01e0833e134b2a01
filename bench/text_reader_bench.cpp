// Micro-benchmarks of the text reader over a news batch held in the page
// cache: lines read one by one and the article count, with LF and with
// CR LF ends.  Each reports lines per second; the file is read whole every
// iteration.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/dos_name.h"
#include "platform/file_calls.h"
#include "platform/text_reader.h"
#include "tolvan/batch_parse.h"

namespace {

// A batch shaped like the bench spools': per article a "#! rnews" line,
// seven header lines and 26 body lines of about 33 bytes, some longer than
// one read.
std::string bench_batch(const char* line_end) {
  std::string batch;
  for (int a = 0; a < 2000; ++a) {
    batch.append("#! rnews 1100").append(line_end);
    for (const char* h : {"From: someone@far.example.org", "Newsgroups: bench.area1.talk,bench.area7.talk",
                          "Subject: a subject of some length", "Date: Tue, 22 Dec 2026 21:00:00 GMT",
                          "Message-ID: <12345@far.example.org>", "Path: hub!far", ""}) {
      batch.append(h).append(line_end);
    }
    for (int l = 0; l < 26; ++l) {
      const std::size_t width = l == 13 ? 200 : 20 + static_cast<std::size_t>((a * 7 + l * 13) % 26);
      batch.append(width, static_cast<char>('a' + l)).append(line_end);
    }
  }
  return batch;
}

class BatchFile {
 public:
  explicit BatchFile(const char* line_end) {
    const char* base = std::getenv("TMPDIR");
    name_ = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/text-reader-bench-XXXXXX";
    const int fd = ::mkstemp(name_.data());
    if (fd < 0) std::abort();
    ::close(fd);
    const std::string batch = bench_batch(line_end);
    std::ofstream(name_, std::ios::binary) << batch;
    dos::SystemFileCalls calls;
    dos::NameResolver names(calls, false);
    auto in = dos::TextReader::open(names, name_);
    std::string_view line;
    while (in->next_line(line, tolvan::kBatchLineLimit)) ++lines_;
  }
  ~BatchFile() { ::unlink(name_.c_str()); }
  const std::string& name() const { return name_; }
  std::int64_t lines() const { return lines_; }

 private:
  std::string name_;
  std::int64_t lines_ = 0;
};

void read_lines(benchmark::State& state, const char* line_end) {
  const BatchFile file(line_end);
  dos::SystemFileCalls calls;
  dos::NameResolver names(calls, true);
  for (auto _ : state) {
    auto in = dos::TextReader::open(names, file.name());
    std::string_view line;
    std::size_t bytes = 0;
    while (in->next_line(line, tolvan::kBatchLineLimit)) bytes += line.size();
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(state.iterations() * file.lines());
}

void BM_next_line_lf(benchmark::State& state) { read_lines(state, "\n"); }
BENCHMARK(BM_next_line_lf);

void BM_next_line_crlf(benchmark::State& state) { read_lines(state, "\r\n"); }
BENCHMARK(BM_next_line_crlf);

void count_articles(benchmark::State& state, const char* line_end) {
  const BatchFile file(line_end);
  dos::SystemFileCalls calls;
  dos::NameResolver names(calls, true);
  for (auto _ : state) {
    auto in = dos::TextReader::open(names, file.name());
    benchmark::DoNotOptimize(tolvan::count_articles(*in));
  }
  state.SetItemsProcessed(state.iterations() * file.lines());
}

void BM_count_articles(benchmark::State& state) { count_articles(state, "\n"); }
BENCHMARK(BM_count_articles);

void BM_count_articles_crlf(benchmark::State& state) { count_articles(state, "\r\n"); }
BENCHMARK(BM_count_articles_crlf);

}  // namespace
