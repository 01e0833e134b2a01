// Streams of bytes read block by block, and a look at their first bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/file_calls.h"

namespace newsdrop {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to `size` bytes: the count read, 0 at the end, -1 on a failure
  // (see error()).
  virtual long read(char* data, std::size_t size) = 0;
  // Why the last read failed, in a few words.
  virtual std::string error() const = 0;
};

// Standard input, byte for byte, read through `calls`.
class InputSource : public ByteSource {
 public:
  explicit InputSource(dos::FileCalls& calls) : calls_(calls) {}
  long read(char* data, std::size_t size) override;
  std::string error() const override { return error_; }

 private:
  dos::FileCalls& calls_;
  std::string error_;
};

// Another source whose first bytes can be looked at before they are read.
class PeekingSource : public ByteSource {
 public:
  explicit PeekingSource(ByteSource& in) : in_(in) {}

  // The first `size` bytes not yet read, fewer only when the source ends
  // first; false on a failure.
  bool peek(std::size_t size, std::string_view& head);
  // Drops `size` bytes of what peek() returned.
  void skip(std::size_t size);

  long read(char* data, std::size_t size) override;
  std::string error() const override { return in_.error(); }

 private:
  ByteSource& in_;
  std::string head_;
  std::size_t at_ = 0;  // first byte of head_ not yet read
};

}  // namespace newsdrop
