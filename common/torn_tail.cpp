#include "common/torn_tail.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace drell {
namespace {

constexpr std::size_t kThroughMainType = 10;

// A window is read after packets of at most this share of it.
constexpr std::size_t kHeadersPerWindow = 8;

// One step of the rule: `h` holds the `n` bytes at `r.whole_end` (all that
// is left of the file, or a whole header).  True when the walk goes on to
// the next packet, `r` updated; false when the run ends here.
bool take_header(const char* h, std::size_t n, std::uint64_t left, TailScan& r) {
  if (n < kHeaderSize) {
    // A stub shorter than that with nothing before it is not known to be
    // this system's: a file of a few bytes is left alone.
    r.torn = (n >= kThroughMainType || r.whole_end > 0) && plausible_header_start(h, n);
    return false;
  }
  if (!plausible_header_start(h, n)) return false;
  const std::uint64_t length = get32(h + 18);
  if (length > left - kHeaderSize) {
    r.torn = true;
    return false;
  }
  r.last_header_at = static_cast<std::int64_t>(r.whole_end);
  std::memcpy(r.last_header.data(), h, kHeaderSize);
  r.whole_end += kHeaderSize + length;
  return true;
}

}  // namespace

bool plausible_header_start(const char* h, std::size_t size) {
  // fromuser at 6, main_type at 8, list_len at 12, method at 22.
  if (size >= 8 && get16(h + 6) != 0) return false;
  if (size >= 10 && !is_known_main_type(get16(h + 8))) return false;
  if (size >= 14 && get16(h + 12) != 0) return false;
  if (size >= 24 && get16(h + 22) != 0) return false;
  return true;
}

bool scan_tail(std::uint64_t from, std::uint64_t size, const ReadAtFn& read_at, TailScan& r) {
  r = TailScan{};
  r.whole_end = std::min(from, size);
  char h[kHeaderSize];
  while (r.whole_end < size) {
    const std::uint64_t left = size - r.whole_end;
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, kHeaderSize));
    if (!read_at(r.whole_end, h, n)) return false;
    if (!take_header(h, n, left, r)) break;
  }
  return true;
}

// Equal to scan_tail: both hand take_header the same n bytes at the same
// offsets, whether they come from a window or from a read of their own,
// since every window is read from the same file at the offset it is
// taken for; and a failed window read is judged by the header read alone.
bool scan_tail_buffered(std::uint64_t from, std::uint64_t size, const ReadAtFn& read_at, TailScan& r,
                        std::size_t window) {
  r = TailScan{};
  r.whole_end = std::min(from, size);
  const std::uint64_t start = r.whole_end;
  window = std::max(window, kHeaderSize);
  std::unique_ptr<char[]> buf;  // holds the bytes [buf_at, buf_at + buf_len) of the file
  std::size_t capacity = 0;
  std::uint64_t buf_at = 0;
  std::size_t buf_len = 0;
  std::uint64_t step = 0;  // the packet last stepped over, header included; 0: none yet
  while (r.whole_end < size) {
    const std::uint64_t at = r.whole_end;
    const std::uint64_t left = size - at;
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, kHeaderSize));
    const char* h;
    if (at >= buf_at && at - buf_at <= buf_len && buf_len - (at - buf_at) >= n) {
      h = buf.get() + (at - buf_at);
    } else {
      std::size_t want = n;
      if (step <= window / kHeadersPerWindow) {
        want = static_cast<std::size_t>(std::min<std::uint64_t>(left, window));
      }
      if (want > capacity) {
        capacity = std::max(want, static_cast<std::size_t>(std::min<std::uint64_t>(size - start, window)));
        buf.reset(new char[capacity]);
      }
      if (!read_at(at, buf.get(), want)) {
        // Perhaps only bytes that the rule never looks at failed.
        if (want == n || !read_at(at, buf.get(), n)) return false;
        want = n;
      }
      buf_at = at;
      buf_len = want;
      h = buf.get();
    }
    if (!take_header(h, n, left, r)) break;
    step = r.whole_end - at;
  }
  return true;
}

// Equal to scan_tail: take_header is handed the same n bytes at the same
// offsets, taken from the bytes in memory rather than read into a buffer.
void scan_tail_mapped(const char* bytes, std::uint64_t bytes_at, std::uint64_t from, std::uint64_t size,
                      TailScan& r) {
  r = TailScan{};
  r.whole_end = std::max(std::min(from, size), std::min(bytes_at, size));
  while (r.whole_end < size) {
    const std::uint64_t left = size - r.whole_end;
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, kHeaderSize));
    if (!take_header(bytes + (r.whole_end - bytes_at), n, left, r)) break;
  }
}

// Equal to scan_tail as above: a header is read at the offset where the
// mapping holds it, and only a failed read (which scan_tail would meet
// too, at the same header) ends the walk otherwise.
bool scan_tail_mapped(const char* bytes, std::uint64_t bytes_at, std::uint64_t from, std::uint64_t size,
                      const ReadAtFn& read_at, TailScan& r, const WalkedFn& walked) {
  r = TailScan{};
  r.whole_end = std::max(std::min(from, size), std::min(bytes_at, size));
  std::uint64_t step = 0;  // the packet last stepped over, header included
  std::uint64_t told = r.whole_end;
  char h[kHeaderSize];
  while (r.whole_end < size) {
    if (walked && r.whole_end - told >= kMappedRelease) {
      walked(r.whole_end);
      told = r.whole_end;
    }
    const std::uint64_t at = r.whole_end;
    const std::uint64_t left = size - at;
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, kHeaderSize));
    const char* p = bytes + (at - bytes_at);
    if (step > kMappedStep) {
      if (!read_at(at, h, n)) return false;
      p = h;
    }
    if (!take_header(p, n, left, r)) break;
    step = r.whole_end - at;
  }
  return true;
}

TailScan scan_tail(std::string_view file) {
  TailScan r;
  scan_tail(
      0, file.size(),
      [&](std::uint64_t offset, char* data, std::size_t n) {
        std::memcpy(data, file.data() + offset, n);
        return true;
      },
      r);
  return r;
}

}  // namespace drell
