#include "common/torn_tail.h"

#include <algorithm>
#include <cstring>

#include "common/packet.h"

namespace drell {
namespace {

constexpr std::size_t kThroughMainType = 10;

std::uint16_t field16(const char* p, std::size_t at) {
  const auto* u = reinterpret_cast<const unsigned char*>(p + at);
  return static_cast<std::uint16_t>(u[0] | (u[1] << 8));
}

std::uint32_t field32(const char* p, std::size_t at) {
  return static_cast<std::uint32_t>(field16(p, at)) | (static_cast<std::uint32_t>(field16(p, at + 2)) << 16);
}

bool plausible_main_type(std::uint16_t t) {
  return t == kMailByNumber || t == kMailByName || t == kPostNumbered || t == kPostNamed;
}

}  // namespace

bool plausible_header_start(const char* h, std::size_t size) {
  // fromuser at 6, main_type at 8, list_len at 12, method at 22.
  if (size >= 8 && field16(h, 6) != 0) return false;
  if (size >= 10 && !plausible_main_type(field16(h, 8))) return false;
  if (size >= 14 && field16(h, 12) != 0) return false;
  if (size >= 24 && field16(h, 22) != 0) return false;
  return true;
}

bool scan_tail(std::uint64_t from, std::uint64_t size, const read_at_fn& read_at, tail_scan& r) {
  r = tail_scan{};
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
    const std::uint64_t length = field32(h, 18);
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

tail_scan scan_tail(std::string_view file) {
  tail_scan r;
  scan_tail(0, file.size(), [&](std::uint64_t offset, char* data, std::size_t n) {
    std::memcpy(data, file.data() + offset, n);
    return true;
  }, r);
  return r;
}

}  // namespace drell
