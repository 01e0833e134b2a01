/*
 * Unpacks gzip members one after another as a small state machine: header, data, trailer, then
 * either the next header or the end. The header and trailer code and inflate() take their input
 * from the same place, z_.next_in and z_.avail_in over block_, so each goes on exactly where the
 * other stopped. Data is handed out before its member's trailer has been checked, so a caller
 * knows that the input was whole only when read() returns 0. A failure is kept, and every later
 * read fails too.
 */
#include "newsdrop/gunzip.h"

#include <libdeflate.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "common/format.h"

namespace newsdrop {
namespace {

// kFlagsKnown also admits bit 1, which adds no field to the header and is ignored.
constexpr int kFlagHeaderCrc = 2, kFlagExtra = 4, kFlagName = 8, kFlagComment = 16, kFlagsKnown = 31;
// Both are negative, so neither can be mistaken for a byte, 0 to 255.
constexpr int kEnd = -1, kFailed = -2;  // what next_byte() gives instead of a byte

}  // namespace

GunzipSource::GunzipSource(ByteSource& packed) : packed_(packed) {
  // Raw deflate data: the gzip header and trailer around it are read here.
  ready_ = inflateInit2(&z_, -MAX_WBITS) == Z_OK;
}

GunzipSource::~GunzipSource() {
  if (ready_) inflateEnd(&z_);
}

// Returns -1 so that read() can fail and return in one statement.
long GunzipSource::fail(std::string why) {
  failed_ = true;
  error_ = std::move(why);
  return -1;
}

// More packed bytes behind those not yet taken; false on a failed read.
bool GunzipSource::fill() {
  // The end is no failure here: callers see it by avail_in still being 0. They call this only with
  // the block used up; with a full block the read would ask for 0 bytes, and its 0 would pass for
  // the end.
  if (packed_ended_) return true;
  if (z_.avail_in > 0) std::memmove(block_, z_.next_in, z_.avail_in);
  long n = packed_.read(reinterpret_cast<char*>(block_) + z_.avail_in, sizeof block_ - z_.avail_in);
  if (n < 0) {
    failed_ = true;
    error_ = packed_.error();
    return false;
  }
  if (n == 0) packed_ended_ = true;
  z_.next_in = block_;
  z_.avail_in += static_cast<uInt>(n);
  return true;
}

int GunzipSource::next_byte() {
  if (z_.avail_in == 0) {
    if (!fill()) return kFailed;
    if (z_.avail_in == 0) return kEnd;
  }
  --z_.avail_in;
  return *z_.next_in++;
}

// Reads a member's header up to its deflate data (RFC 1952); false, with
// the failure set, when it is none.
bool GunzipSource::skip_header() {
  // Each byte got through take() enters this sum, so the whole header up to its own check is
  // covered.
  std::uint32_t crc = 0;  // of the header, for its own check
  int b = 0;
  const auto take = [&] {
    b = next_byte();
    if (b >= 0) {
      const unsigned char byte = static_cast<unsigned char>(b);
      crc = libdeflate_crc32(crc, &byte, 1);
      return true;
    }
    if (b == kEnd) fail("truncated gzip input");
    return false;
  };
  if (!take()) return false;
  const int id1 = b;
  if (!take()) return false;
  if (id1 != 0x1f || b != 0x8b) {
    // member_ already counts the member being tried, so the last good one is one less.
    // drop_batch() picks this source only after seeing the two magic bytes, so the first member
    // does not end here.
    fail(drell::format("data that is not gzip after gzip member %u", member_ - 1));
    return false;
  }
  if (!take()) return false;
  if (b != 8) {
    fail(drell::format("gzip member %u is packed by an unknown method", member_));
    return false;
  }
  if (!take()) return false;
  const int flags = b;
  if ((flags & ~kFlagsKnown) != 0) {
    fail(drell::format("damaged gzip header in member %u", member_));
    return false;
  }
  for (int i = 0; i < 6; ++i) {  // time, extra flags, system
    if (!take()) return false;
  }
  if ((flags & kFlagExtra) != 0) {
    if (!take()) return false;
    unsigned length = static_cast<unsigned>(b);
    if (!take()) return false;
    // Low byte first: 0x05 then 0x01 is a length of 261.
    length |= static_cast<unsigned>(b) << 8;
    for (unsigned i = 0; i < length; ++i) {
      if (!take()) return false;
    }
  }
  // The name comes before the comment when both are present, and each runs up to a zero byte.
  for (int flag : {kFlagName, kFlagComment}) {
    if ((flags & flag) == 0) continue;
    do {
      if (!take()) return false;
    } while (b != 0);
  }
  if ((flags & kFlagHeaderCrc) != 0) {
    // The check is the low 16 bits of the CRC-32. It is fixed before its two stored bytes are
    // read, and those come through next_byte() so as not to enter the sum.
    const std::uint32_t expected = crc & 0xffff;
    b = next_byte();
    const int low = b;
    if (b >= 0) b = next_byte();
    if (b < 0) {
      if (b == kEnd) fail("truncated gzip input");
      return false;
    }
    if ((static_cast<std::uint32_t>(low) | static_cast<std::uint32_t>(b) << 8) != expected) {
      fail(drell::format("damaged gzip header in member %u", member_));
      return false;
    }
  }
  return true;
}

// Reads the member's trailer and compares it with what the member gave.
bool GunzipSource::check_trailer() {
  std::uint32_t field[2] = {0, 0};  // CRC-32, then the length modulo 2^32
  for (int i = 0; i < 8; ++i) {
    const int b = next_byte();
    if (b < 0) {
      if (b == kEnd) fail("truncated gzip input");
      return false;
    }
    // Low byte first in both fields: byte 5 goes into field[1], shifted by 8.
    field[i / 4] |= static_cast<std::uint32_t>(b) << (8 * (i % 4));
  }
  if (field[0] != crc_) {
    fail(drell::format("the CRC-32 in the trailer of gzip member %u does not match its data", member_));
    return false;
  }
  // Both sides wrap at 2^32, so a member of 5 GiB compares as 1 GiB.
  if (field[1] != length_) {
    fail(drell::format("the length in the trailer of gzip member %u does not match its data", member_));
    return false;
  }
  return true;
}

long GunzipSource::read(char* data, std::size_t size) {
  if (failed_) return -1;
  if (!ready_) return fail("out of memory");
  // zlib counts output in a uInt, so a larger request is cut down; the caller just gets fewer
  // bytes.
  const uInt wanted = static_cast<uInt>(std::min<std::size_t>(size, UINT_MAX));
  for (;;) {
    switch (stage_) {
      case Stage::kHeader:
        ++member_;
        if (!skip_header()) return -1;
        // Starts a new deflate stream in the same z_, leaving the input position just behind the
        // header.
        if (inflateReset(&z_) != Z_OK) return fail("out of memory");
        crc_ = 0;
        length_ = 0;
        stage_ = Stage::kData;
        break;
      case Stage::kData: {
        if (z_.avail_in == 0) {
          if (!fill()) return -1;
          // Even a finished deflate stream has its trailer still to come, so input that ends here
          // is cut short.
          if (z_.avail_in == 0) return fail("truncated gzip input");
        }
        z_.next_out = reinterpret_cast<Bytef*>(data);
        z_.avail_out = wanted;
        const int r = inflate(&z_, Z_NO_FLUSH);
        const uInt made = wanted - z_.avail_out;
        crc_ = libdeflate_crc32(crc_, data, made);
        length_ += static_cast<std::uint32_t>(made);
        if (r == Z_STREAM_END) {
          stage_ = Stage::kTrailer;
        } else if (r == Z_MEM_ERROR) {
          return fail("out of memory");
        } else if (r != Z_OK && r != Z_BUF_ERROR) {
          return fail(drell::format("damaged gzip data in member %u (%s)", member_,
                                    z_.msg != nullptr ? z_.msg : "no reason given"));
        }
        // Never returns 0 from here, since that would mean the end. Bytes made by the last
        // inflate() of a member go out now, and the trailer is checked on the next read.
        if (made > 0) return static_cast<long>(made);
        break;
      }
      case Stage::kTrailer:
        if (!check_trailer()) return -1;
        stage_ = Stage::kNext;
        break;
      case Stage::kNext: {
        // Another member, or the end: nothing else may follow a member.
        const int b = next_byte();
        if (b == kFailed) return -1;
        if (b == kEnd) {
          stage_ = Stage::kEnded;
          return 0;
        }
        // Stepping back is possible because next_byte() has just moved forward within block_.
        // skip_header() then sees the member from its first byte.
        --z_.next_in;  // the byte just taken is still in the block
        ++z_.avail_in;
        stage_ = Stage::kHeader;
        break;
      }
      case Stage::kEnded:
        return 0;
    }
  }
}

}  // namespace newsdrop
