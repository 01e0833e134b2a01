// The torn-tail walk of a whole packet file, as a fresh sarvel makes it on
// P28.NET: 10,000 packets of 2 KB and of 30 KB, the file in the page cache,
// walked over a mapping (map, guarded walk, size check, unmap; the header
// after a packet over 8 KB read, as the importers walk it, or every header
// taken from the mapping), through 64 KB windows, and one 24-byte read per
// header.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "common/packet.h"
#include "common/torn_tail.h"
#include "platform/dos_name.h"
#include "platform/file_calls.h"
#include "platform/mapped_file.h"

namespace {

// A packet file of `packets` packets of `payload` bytes each, open for
// reading; removed at the end.
struct PacketFile {
  PacketFile(int packets, std::size_t payload) {
    std::string templ = "/tmp/walk-XXXXXX";
    fd = ::mkstemp(templ.data());
    if (fd < 0) std::abort();
    path = templ;
    drell::tambheader h;
    h.tosys = 1;
    h.touser = 5;
    h.fromsys = 28;
    h.main_type = 2;
    h.length = static_cast<std::uint32_t>(payload);
    const auto header = drell::encode_header(h);
    std::string packet(header.data(), header.size());
    packet += std::string(payload, 'x');
    // One write per packet, as the importers append them: the page cache
    // then holds the file as it holds a real packet file (in pages, not in
    // the large blocks that one big write may get).
    for (int i = 0; i < packets; ++i) {
      if (::write(fd, packet.data(), packet.size()) != static_cast<ssize_t>(packet.size())) std::abort();
      size += packet.size();
    }
  }
  ~PacketFile() {
    ::close(fd);
    ::unlink(path.c_str());
  }
  drell::ReadAtFn reader() const {
    return [this](std::uint64_t offset, char* data, std::size_t n) {
      return ::pread(fd, data, n, static_cast<off_t>(offset)) == static_cast<ssize_t>(n);
    };
  }
  std::string path;
  int fd = -1;
  std::uint64_t size = 0;
};

void check(benchmark::State& state, const drell::TailScan& r, const PacketFile& f) {
  if (r.whole_end != f.size || r.torn) state.SkipWithError("the walk did not reach the end");
}

// A walk over a mapping of the file, made afresh for each turn: `walk`
// takes the mapping, the file and the result, and says whether it got to
// the end without a read failing.
template <typename Walk>
void walk_mapped(benchmark::State& state, Walk walk) {
  PacketFile f(10000, static_cast<std::size_t>(state.range(0)));
  drell::TailScan r;
  dos::SystemFileCalls calls;
  for (auto _ : state) {
    auto view = dos::MappedFile::map(calls, f.fd, 0, f.size);
    if (!view) {
      state.SkipWithError("cannot map");
      return;
    }
    bool read = false;
    auto guarded = [&] { read = walk(*view, f, r); };
    if (view->read_guarded(guarded) != dos::MappedFile::Walk::read || !read) state.SkipWithError("cut short");
    benchmark::DoNotOptimize(r);
  }
  check(state, r, f);
}

void BM_walk_mapped(benchmark::State& state) {
  walk_mapped(state, [](dos::MappedFile& view, const PacketFile& f, drell::TailScan& r) {
    const drell::WalkedFn walked = [&](std::uint64_t offset) { view.release_before(offset); };
    return drell::scan_tail_mapped(view.bytes(), view.begin(), 0, f.size, f.reader(), r, walked);
  });
}
BENCHMARK(BM_walk_mapped)->Arg(2048)->Arg(30 * 1024)->Unit(benchmark::kMicrosecond);

// Every header taken from the mapping, whatever the packets' size.
void BM_walk_mapped_only(benchmark::State& state) {
  walk_mapped(state, [](dos::MappedFile& view, const PacketFile& f, drell::TailScan& r) {
    drell::scan_tail_mapped(view.bytes(), view.begin(), 0, f.size, r);
    return true;
  });
}
BENCHMARK(BM_walk_mapped_only)->Arg(2048)->Arg(30 * 1024)->Unit(benchmark::kMicrosecond);

// A walk through reads of the file: `walk` takes the file's size, the
// reader and the result.
template <typename Walk>
void walk_by_reads(benchmark::State& state, Walk walk) {
  PacketFile f(10000, static_cast<std::size_t>(state.range(0)));
  const drell::ReadAtFn read_at = f.reader();
  drell::TailScan r;
  for (auto _ : state) {
    if (!walk(f.size, read_at, r)) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(r);
  }
  check(state, r, f);
}

void BM_walk_buffered(benchmark::State& state) {
  walk_by_reads(state, [](std::uint64_t size, const drell::ReadAtFn& read_at, drell::TailScan& r) {
    return drell::scan_tail_buffered(0, size, read_at, r);
  });
}
BENCHMARK(BM_walk_buffered)->Arg(2048)->Arg(30 * 1024)->Unit(benchmark::kMicrosecond);

void BM_walk_header_by_header(benchmark::State& state) {
  walk_by_reads(state, [](std::uint64_t size, const drell::ReadAtFn& read_at, drell::TailScan& r) {
    return drell::scan_tail(0, size, read_at, r);
  });
}
BENCHMARK(BM_walk_header_by_header)->Arg(2048)->Arg(30 * 1024)->Unit(benchmark::kMicrosecond);

}  // namespace
