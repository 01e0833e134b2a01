// The torn tail of a packet file.
//
// A writer that dies in the middle of an append (kill -9, power loss)
// leaves part of a packet at the end of the file; the next packet appended
// behind it would be read as the rest of that payload.  Such a tail is
// recognised by this rule, and only such a tail is ever cut away:
//
//  - the file up to it is a run of whole packets whose headers are
//    plausible for this system: `main_type` 2, 7, 3 or 26, and `fromuser`,
//    `list_len` and `method` 0;
//  - the tail is the plausible start of one more packet: every header
//    field that it holds whole plausible, and shorter than the packet its
//    header announces, when it holds the whole header; and either at least
//    10 bytes (through `main_type`) or behind at least one whole packet
//    (no packet is shorter than a header, and one appended behind such a
//    stub would be misread).
//
// Anything else after the run (bytes that are not this system's packets, a
// file of nothing but a stub of fewer than 10 bytes) is left alone.  The
// rule looks at headers only: a file is walked from header to header.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "common/packet.h"

namespace drell {

// The first `size` bytes of a header (at most 24): every field they hold
// whole is plausible.
bool plausible_header_start(const char* bytes, std::size_t size);

struct TailScan {
  std::uint64_t whole_end = 0;                  // where the run of whole plausible packets ends
  std::int64_t last_header_at = -1;             // where the last packet of the run starts; -1: none
  bool torn = false;                            // the bytes from whole_end on are a torn packet
  std::array<char, kHeaderSize> last_header{};  // its header's bytes, when last_header_at >= 0
};

// Reads exactly `size` bytes at `offset` into `data`; false on failure.
using ReadAtFn = std::function<bool(std::uint64_t offset, char* data, std::size_t size)>;

// The rule over a file of `size` bytes whose first `from` bytes are known
// to be a run of whole plausible packets (0: nothing is known), read
// through `read_at` one header (24 bytes) at a time.  False when a read
// failed.
bool scan_tail(std::uint64_t from, std::uint64_t size, const ReadAtFn& read_at, TailScan& result);

// The largest read of the buffered walk.
constexpr std::size_t kTailWindow = 64 * 1024;

// The same rule, the same result and the same failures, in fewer reads:
// where packets are small, a window of up to `window` bytes is read at a
// header and every header inside it is taken from there; after a packet
// too large for eight of its kind to fit in a window, only the next
// header's bytes are read, so that large packets do not cost a copy of
// their bodies.  A window read that fails is tried again as the header
// read alone: the walk fails exactly when the header-by-header walk
// would.  Every read lies inside [from, size).
bool scan_tail_buffered(std::uint64_t from, std::uint64_t size, const ReadAtFn& read_at, TailScan& result,
                        std::size_t window = kTailWindow);

// The same rule over a file's bytes in memory (a mapping of the file):
// `bytes` holds the bytes from offset `bytes_at` (at most `from`) to the
// file's end at `size`.  Only the headers from `from` on are read; nothing
// is allocated or copied but the last header, so that a walk over a
// mapping can be abandoned at any byte.
void scan_tail_mapped(const char* bytes, std::uint64_t bytes_at, std::uint64_t from, std::uint64_t size,
                      TailScan& result);

// A packet larger than this is stepped over on a mapping by reading the
// next header: a page of a mapping costs about what a read of a header
// does, so headers this far apart are cheaper to read than to map.
constexpr std::uint64_t kMappedStep = 8 * 1024;

// How far a walk over a mapping goes between two calls of `walked`.
constexpr std::uint64_t kMappedRelease = 1024 * 1024;

// Told that the walk will not look at the bytes before `offset` again.
using WalkedFn = std::function<void(std::uint64_t offset)>;

// The same over a mapping, the header after a packet larger than
// kMappedStep read through `read_at` instead.  False when such a read
// failed.  Every kMappedRelease bytes or so `walked` (when given) is told
// how far the walk has come, so that the pages behind it can be let go.
// Nothing is allocated, so the walk can be abandoned at any byte of the
// mapping (provided `read_at` and `walked` allocate nothing).
bool scan_tail_mapped(const char* bytes, std::uint64_t bytes_at, std::uint64_t from, std::uint64_t size,
                      const ReadAtFn& read_at, TailScan& result, const WalkedFn& walked = {});

// The rule over the whole of a file's bytes.
TailScan scan_tail(std::string_view file);

}  // namespace drell
