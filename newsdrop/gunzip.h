// gzip data unpacked as it is read: member after member, each member's
// deflate data inflated by zlib, the CRC-32 and the length of what it gave
// computed here and compared with the trailer that ends the member, so
// that damaged data is never taken for a batch.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>

#include "newsdrop/byte_source.h"

namespace newsdrop {

class GunzipSource : public ByteSource {
 public:
  explicit GunzipSource(ByteSource& packed);
  ~GunzipSource() override;
  GunzipSource(const GunzipSource&) = delete;
  GunzipSource& operator=(const GunzipSource&) = delete;

  // A damaged or truncated member, a trailer that does not match, data
  // after a member that begins no other, and a failing read of `packed`
  // all fail a read.
  long read(char* data, std::size_t size) override;
  std::string error() const override { return error_; }

 private:
  enum class Stage { kHeader, kData, kTrailer, kNext, kEnded };

  bool fill();
  int next_byte();
  bool skip_header();
  bool check_trailer();
  long fail(std::string why);

  ByteSource& packed_;
  z_stream z_{};
  bool ready_ = false;  // z_ is initialised
  bool packed_ended_ = false;
  bool failed_ = false;
  Stage stage_ = Stage::kHeader;
  unsigned member_ = 0;       // the member being unpacked, from 1
  std::uint32_t crc_ = 0;     // of the member's data so far
  std::uint32_t length_ = 0;  // of the member's data so far, modulo 2^32
  std::string error_;
  unsigned char block_[128 * 1024];
};

}  // namespace newsdrop
