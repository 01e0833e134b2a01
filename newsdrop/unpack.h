// Compressed news batches unpacked as they are read: compress and bzip2
// data, recognised by the library from the data itself (gzip data goes to
// newsdrop/gunzip.h).  No outside program is ever started for it.
#pragma once

#include <string>

#include "newsdrop/byte_source.h"

struct archive;

namespace newsdrop {

class UnpackedSource : public ByteSource {
 public:
  explicit UnpackedSource(ByteSource& packed);
  ~UnpackedSource() override;
  UnpackedSource(const UnpackedSource&) = delete;
  UnpackedSource& operator=(const UnpackedSource&) = delete;

  // Data that is neither form, data compressed more than once, a
  // truncated or damaged stream, and a failing read of `packed` all fail
  // a read.
  long read(char* data, std::size_t size) override;
  std::string error() const override { return error_; }

 private:
  bool open();
  static long pull(struct archive*, void* self, const void** block);

  ByteSource& packed_;
  struct archive* archive_;
  bool opened_ = false;
  bool ended_ = false;
  bool failed_ = false;
  bool packed_failed_ = false;
  std::string error_;
  char block_[64 * 1024];
};

}  // namespace newsdrop
