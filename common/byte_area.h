// A reused area of bytes that texts are built in, one after another: it
// grows when a text needs more room than it has, and is neither cleared
// nor filled with zeros in between, as a string's resize would be.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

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

// Copies `part` to `out` and returns the end of the copy.  The texts put
// into packets and lines are short (subtypes, names, header values), and a
// part of at most 32 bytes is copied by loads and stores of its own bytes
// from its start and from its end (which may overlap), with no call; a
// longer one by memcpy.  Only the part's bytes are read, and only the n
// bytes from `out` written.
inline char* put_bytes(char* out, std::string_view part) {
  const char* const s = part.data();
  const std::size_t n = part.size();
  auto copy8 = [](char* to, const char* from) {
    std::uint64_t w;
    std::memcpy(&w, from, 8);
    std::memcpy(to, &w, 8);
  };
  if (n >= 8) {
    if (n > 32) {
      std::memcpy(out, s, n);
    } else if (n > 16) {
      copy8(out, s);
      copy8(out + 8, s + 8);
      copy8(out + n - 16, s + n - 16);
      copy8(out + n - 8, s + n - 8);
    } else {
      copy8(out, s);
      copy8(out + n - 8, s + n - 8);
    }
  } else if (n >= 4) {
    std::uint32_t a, b;
    std::memcpy(&a, s, 4);
    std::memcpy(&b, s + n - 4, 4);
    std::memcpy(out, &a, 4);
    std::memcpy(out + n - 4, &b, 4);
  } else if (n > 0) {
    out[0] = s[0];
    out[n / 2] = s[n / 2];
    out[n - 1] = s[n - 1];
  }
  return out + n;
}

}  // namespace drell
