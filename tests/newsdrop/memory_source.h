// Input for the drop held in memory, as its tests, fuzz harness and
// benchmarks hand it over.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "newsdrop/byte_source.h"

namespace newsdrop_test {

// The bytes of `bytes` (which must outlive it), at most `block` at a time.
class MemorySource : public newsdrop::ByteSource {
 public:
  explicit MemorySource(std::string_view bytes, std::size_t block = std::numeric_limits<std::size_t>::max())
      : bytes_(bytes), block_(block) {}
  long read(char* data, std::size_t size) override {
    const std::size_t n = std::min({size, bytes_.size() - at_, block_});
    std::memcpy(data, bytes_.data() + at_, n);
    at_ += n;
    return static_cast<long>(n);
  }
  std::string error() const override { return "no error"; }

 private:
  std::string_view bytes_;
  std::size_t block_;
  std::size_t at_ = 0;
};

}  // namespace newsdrop_test
