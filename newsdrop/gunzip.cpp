#include "newsdrop/gunzip.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "common/format.h"

namespace newsdrop {

GunzipSource::GunzipSource(ByteSource& packed) : packed_(packed) {
  // 16 + 15: a gzip wrapper, whose trailer zlib checks against the CRC-32
  // and the length of what it unpacked.
  ready_ = inflateInit2(&z_, 16 + MAX_WBITS) == Z_OK;
}

GunzipSource::~GunzipSource() {
  if (ready_) inflateEnd(&z_);
}

long GunzipSource::fail(std::string why) {
  failed_ = true;
  error_ = std::move(why);
  return -1;
}

// More packed bytes behind those not yet taken; false on a failed read.
bool GunzipSource::fill() {
  if (packed_ended_) return true;
  if (z_.avail_in > 0) std::memmove(block_, z_.next_in, z_.avail_in);
  long n = packed_.read(reinterpret_cast<char*>(block_) + z_.avail_in, sizeof block_ - z_.avail_in);
  if (n < 0) return false;
  if (n == 0) packed_ended_ = true;
  z_.next_in = block_;
  z_.avail_in += static_cast<uInt>(n);
  return true;
}

long GunzipSource::read(char* data, std::size_t size) {
  if (failed_) return -1;
  if (!ready_) return fail("out of memory");
  z_.next_out = reinterpret_cast<Bytef*>(data);
  z_.avail_out = static_cast<uInt>(std::min<std::size_t>(size, UINT_MAX));
  const uInt wanted = z_.avail_out;
  while (!ended_ && z_.avail_out == wanted) {
    if (between_) {
      // Another member, or the end: nothing else may follow a member.
      while (z_.avail_in < 2 && !packed_ended_) {
        if (!fill()) return fail(packed_.error());
      }
      if (z_.avail_in == 0) {
        ended_ = true;
        break;
      }
      if (z_.avail_in < 2 || z_.next_in[0] != 0x1f || z_.next_in[1] != 0x8b)
        return fail(drell::format("data that is not gzip after gzip member %u", member_));
      if (inflateReset(&z_) != Z_OK) return fail("out of memory");
      between_ = false;
      ++member_;
    }
    if (z_.avail_in == 0) {
      if (!fill()) return fail(packed_.error());
      if (z_.avail_in == 0) return fail("truncated gzip input");
    }
    const int r = inflate(&z_, Z_NO_FLUSH);
    if (r == Z_STREAM_END) {
      between_ = true;
    } else if (r == Z_MEM_ERROR) {
      return fail("out of memory");
    } else if (r != Z_OK && r != Z_BUF_ERROR) {
      const char* why = z_.msg != nullptr ? z_.msg : "";
      if (std::strcmp(why, "incorrect data check") == 0)
        return fail(
            drell::format("the CRC-32 in the trailer of gzip member %u does not match its data", member_));
      if (std::strcmp(why, "incorrect length check") == 0)
        return fail(
            drell::format("the length in the trailer of gzip member %u does not match its data", member_));
      return fail(drell::format("damaged gzip data in member %u (%s)", member_,
                                *why != '\0' ? why : "no reason given"));
    }
  }
  return static_cast<long>(wanted - z_.avail_out);
}

}  // namespace newsdrop
