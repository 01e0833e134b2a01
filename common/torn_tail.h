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
//  - the tail is the plausible start of one more packet: at least 10 bytes
//    (through `main_type`), every header field that it holds whole
//    plausible, and shorter than the packet its header announces, when it
//    holds the whole header.
//
// Anything else after the run (bytes that are not this system's packets, a
// stub of fewer than 10 bytes) is left alone.  The rule looks at headers
// only: a file is walked by reading 24 bytes per packet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

namespace drell {

// The first `size` bytes of a header (at most 24): every field they hold
// whole is plausible.
bool plausible_header_start(const char* bytes, std::size_t size);

struct TailScan {
  std::uint64_t whole_end = 0;       // where the run of whole plausible packets ends
  std::int64_t last_header_at = -1;  // where the last packet of the run starts; -1: none
  bool torn = false;                 // the bytes from whole_end on are a torn packet
};

// Reads exactly `size` bytes at `offset` into `data`; false on failure.
using ReadAtFn = std::function<bool(std::uint64_t offset, char* data, std::size_t size)>;

// The rule over a file of `size` bytes whose first `from` bytes are known
// to be a run of whole plausible packets (0: nothing is known), read
// through `read_at`.  False when a read failed.
bool scan_tail(std::uint64_t from, std::uint64_t size, const ReadAtFn& read_at, TailScan& result);

// The rule over the whole of a file's bytes.
TailScan scan_tail(std::string_view file);

}  // namespace drell
