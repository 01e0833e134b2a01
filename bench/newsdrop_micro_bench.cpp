// Micro-benchmarks of the news drop's stages in memory: the classification
// of an input's first bytes, unpacking a gzip batch with its trailers
// checked (beside the archive library's gzip filter, which checks none)
// and a bzip2 batch, and the check of a batch's framing, in the program's
// own block size.
#include <archive.h>
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>

#include "newsdrop/batch_form.h"
#include "newsdrop/batch_framing.h"
#include "newsdrop/gunzip.h"
#include "newsdrop/unpack.h"
#include "tests/newsdrop/memory_source.h"
#include "tests/newsdrop/packed.h"

namespace {

// Built from the counter alone, without chance, so that each benchmark works on the same bytes. An
// article has 20 to 59 body lines; the last one is completed, so the result ends a little past
// size.
std::string batch_text(std::size_t size) {
  std::string s;
  for (unsigned n = 0; s.size() < size; ++n) {
    std::string article = "From: user" + std::to_string(n % 977) + "@site.example\nNewsgroups: comp.group" +
                          std::to_string(n % 300) + "\nSubject: about thing " + std::to_string(n) + "\n\n";
    for (unsigned i = 0; i < 20 + n % 40; ++i)
      article += "some words of the body " + std::to_string(i * n % 1013) + "\n";
    // The count is of the article's bytes alone, without this line, as batch_main writes it.
    s += "#! rnews " + std::to_string(article.size()) + "\n" + article;
  }
  return s;
}

void unpack(benchmark::State& state, bool gzip) {
  const std::string text = batch_text(8'000'000);
  const std::string data =
      newsdrop_test::packed(text, gzip ? newsdrop_test::Packing::kGzip : newsdrop_test::Packing::kBzip2);
  static char block[64 * 1024];
  for (auto _ : state) {
    // Reading uses a source up, so each iteration builds both anew; in comes first because out
    // reads from it and has to be destroyed before it.
    newsdrop_test::MemorySource in(data);
    std::unique_ptr<newsdrop::ByteSource> out;
    if (gzip) {
      out = std::make_unique<newsdrop::GunzipSource>(in);
    } else {
      out = std::make_unique<newsdrop::UnpackedSource>(in);
    }
    long total = 0, n;
    while ((n = out->read(block, sizeof block)) > 0) total += n;
    // A negative n is a failed read. The total is compared as well, so that output cut short
    // without an error is no success.
    if (n < 0 || total != static_cast<long>(text.size())) state.SkipWithError("unpack failed");
    benchmark::DoNotOptimize(total);
  }
  // The rate counts unpacked bytes, so the gzip and bzip2 figures compare whatever their packed
  // sizes.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
}

void BM_UnpackGzip(benchmark::State& state) { unpack(state, true); }

// The archive library's gzip filter, as the drop used it before it checked
// the trailers.
void BM_UnpackGzipUnchecked(benchmark::State& state) {
  const std::string text = batch_text(8'000'000);
  const std::string data = newsdrop_test::packed(text, newsdrop_test::Packing::kGzip);
  static char block[64 * 1024];
  for (auto _ : state) {
    struct archive* a = archive_read_new();
    archive_read_support_filter_gzip(a);
    // The raw format hands out the unpacked stream as the data of one entry, so a single header is
    // read.
    archive_read_support_format_raw(a);
    struct archive_entry* e = nullptr;
    long total = 0;
    // Stays -1 when the open or the header fails, so that the check below reports it.
    la_ssize_t n = -1;
    if (archive_read_open_memory(a, data.data(), data.size()) == ARCHIVE_OK &&
        archive_read_next_header(a, &e) == ARCHIVE_OK) {
      while ((n = archive_read_data(a, block, sizeof block)) > 0) total += n;
    }
    archive_read_free(a);
    if (n < 0 || total != static_cast<long>(text.size())) state.SkipWithError("unpack failed");
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
}

void BM_CheckFraming(benchmark::State& state) {
  const std::string text = batch_text(8'000'000);
  for (auto _ : state) {
    newsdrop::BatchFraming framing;
    // The cuts fall anywhere in a line or an article, so framing has to carry its state from one
    // piece to the next. substr shortens the last piece.
    for (std::size_t at = 0; at < text.size(); at += 64 * 1024)
      framing.feed(std::string_view(text).substr(at, 64 * 1024));
    if (!framing.end()) state.SkipWithError("framing broken");
    benchmark::DoNotOptimize(framing);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
}
void BM_UnpackBzip2(benchmark::State& state) { unpack(state, false); }

void BM_ClassifyInput(benchmark::State& state) {
  // 255 bytes: a 12-byte gunbatch line, gzip's two signature bytes with its deflate method byte,
  // and 240 bytes of filler.
  const std::string head = "#! gunbatch\n\x1f\x8b\x08" + std::string(240, 'x');
  for (auto _ : state) benchmark::DoNotOptimize(newsdrop::classify_input(head));
}

BENCHMARK(BM_UnpackGzip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnpackGzipUnchecked)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckFraming)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnpackBzip2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClassifyInput);

}  // namespace
