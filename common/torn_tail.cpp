#include "common/torn_tail.h"

#include <algorithm>
#include <cstring>

#include "common/packet.h"

namespace drell {
namespace {

constexpr std::size_t kThroughMainType = 10;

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
  std::uint64_t at = r.whole_end;
  char h[kHeaderSize];
  while (at < size) {
    const std::uint64_t left = size - at;
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, kHeaderSize));
    if (!read_at(at, h, n)) return false;
    if (n < kHeaderSize) {
      r.torn = n >= kThroughMainType && plausible_header_start(h, n);
      break;
    }
    if (!plausible_header_start(h, n)) break;
    const std::uint64_t length = get32(h + 18);
    if (length > left - kHeaderSize) {
      r.torn = true;
      break;
    }
    r.last_header_at = static_cast<std::int64_t>(at);
    at += kHeaderSize + length;
    r.whole_end = at;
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
