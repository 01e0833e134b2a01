// gzip data unpacked as it is read, with zlib: member after member, and
// each member's CRC-32 and length checked against the trailer that ends it,
// so that damaged data is never taken for a batch.
#pragma once

#include <zlib.h>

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
  // after the last member that begins no other, and a failing read of
  // `packed` all fail a read.
  long read(char* data, std::size_t size) override;
  std::string error() const override { return error_; }

 private:
  bool fill();
  long fail(std::string why);

  ByteSource& packed_;
  z_stream z_{};
  bool ready_ = false;         // z_ is initialised
  bool between_ = false;       // a member has ended; another may follow
  bool packed_ended_ = false;  // `packed` has no more bytes
  bool ended_ = false;         // the last member has ended
  bool failed_ = false;
  unsigned member_ = 1;  // the member being unpacked, from 1
  std::string error_;
  unsigned char block_[64 * 1024];
};

}  // namespace newsdrop
