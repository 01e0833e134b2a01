// Micro-benchmarks of the news drop's stages in memory: the classification
// of an input's first bytes, and unpacking a gzip and a bzip2 batch
// through the library, in the program's own block size.
#include <archive.h>
#include <archive_entry.h>
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "newsdrop/batch_form.h"
#include "newsdrop/unpack.h"

namespace {

// Whole articles are added until the text has at least `size` bytes, so it runs past `size` by
// less than one article. Everything derives from n, so each call with the same size gives the same
// bytes.
std::string batch_text(std::size_t size) {
  std::string s;
  for (unsigned n = 0; s.size() < size; ++n) {
    std::string article = "From: user" + std::to_string(n % 977) + "@site.example\nNewsgroups: comp.group" +
                          std::to_string(n % 300) + "\nSubject: about thing " + std::to_string(n) + "\n\n";
    // The body has 20 to 59 lines: n = 39 gives 59, and n = 40 starts again at 20.
    for (unsigned i = 0; i < 20 + n % 40; ++i)
      article += "some words of the body " + std::to_string(i * n % 1013) + "\n";
    s += "#! rnews " + std::to_string(article.size()) + "\n" + article;
  }
  return s;
}

std::string packed(const std::string& data, bool gzip) {
  struct archive* a = archive_write_new();
  gzip ? archive_write_add_filter_gzip(a) : archive_write_add_filter_bzip2(a);
  // The raw format adds no archive framing, so `out` holds just the compressed stream of the one
  // entry.
  archive_write_set_format_raw(a);
  // Zero turns off blocking, so the output isn't padded to a block size.
  archive_write_set_bytes_per_block(a, 0);
  std::string out;
  archive_write_open(
      a, &out, nullptr,
      [](struct archive*, void* to, const void* p, size_t n) -> la_ssize_t {
        static_cast<std::string*>(to)->append(static_cast<const char*>(p), n);
        return static_cast<la_ssize_t>(n);
      },
      nullptr);
  struct archive_entry* e = archive_entry_new();
  archive_entry_set_pathname(e, "batch");
  archive_entry_set_filetype(e, AE_IFREG);
  archive_entry_set_size(e, static_cast<la_int64_t>(data.size()));
  archive_write_header(a, e);
  archive_write_data(a, data.data(), data.size());
  archive_entry_free(e);
  // Closing flushes what the compressor still holds through the callback into `out`, which must
  // therefore still be alive and can't be returned earlier.
  archive_write_close(a);
  archive_write_free(a);
  return out;
}

class MemorySource : public newsdrop::ByteSource {
 public:
  // Keeps a reference only: the string must outlive the source.
  explicit MemorySource(const std::string& data) : data_(data) {}
  long read(char* data, std::size_t size) override {
    // at_ never passes the end, so the subtraction can't wrap; at the end n is 0, which tells the
    // reader that the input is finished.
    const std::size_t n = std::min(size, data_.size() - at_);
    std::memcpy(data, data_.data() + at_, n);
    at_ += n;
    return static_cast<long>(n);
  }
  std::string error() const override { return ""; }

 private:
  const std::string& data_;
  std::size_t at_ = 0;
};

void unpack(benchmark::State& state, bool gzip) {
  const std::string text = batch_text(8'000'000);
  const std::string data = packed(text, gzip);
  static char block[64 * 1024];
  for (auto _ : state) {
    // Both sources are made afresh for each turn, since a MemorySource only moves forward.
    MemorySource in(data);
    newsdrop::UnpackedSource out(in);
    long total = 0, n;
    while ((n = out.read(block, sizeof block)) > 0) total += n;
    if (n < 0 || total != static_cast<long>(text.size())) state.SkipWithError("unpack failed");
    benchmark::DoNotOptimize(total);
  }
  // Counts unpacked bytes, so the gzip and bzip2 rates compare directly whatever their compressed
  // sizes.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
}

void BM_UnpackGzip(benchmark::State& state) { unpack(state, true); }
void BM_UnpackBzip2(benchmark::State& state) { unpack(state, false); }

void BM_ClassifyInput(benchmark::State& state) {
  // A 12-byte command line, three bytes that open a gzip stream and 240 of filler make 255 bytes.
  const std::string head = "#! gunbatch\n\x1f\x8b\x08" + std::string(240, 'x');
  for (auto _ : state) benchmark::DoNotOptimize(newsdrop::classify_input(head));
}

BENCHMARK(BM_UnpackGzip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnpackBzip2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClassifyInput);

}  // namespace
