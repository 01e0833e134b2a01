// A reused area of bytes that texts are built in, one after another: it
// grows when a text needs more room than it has, and is neither cleared
// nor filled with zeros in between, as a string's resize would be.
#pragma once

#include <cstddef>
#include <memory>

namespace drell {

class ByteArea {
 public:
  // At least `size` bytes to write to.  What the area held is lost when it
  // grows; otherwise it stays.
  char* room(std::size_t size) {
    if (size > capacity_) {
      const std::size_t grown = size > 2 * capacity_ ? size : 2 * capacity_;
      bytes_ = std::make_unique_for_overwrite<char[]>(grown);
      capacity_ = grown;
    }
    return bytes_.get();
  }

 private:
  std::unique_ptr<char[]> bytes_;
  std::size_t capacity_ = 0;
};

}  // namespace drell
