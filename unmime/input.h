// Standard input read whole, in memory mapped for it alone.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/file_calls.h"

namespace unmime {

// The bytes of a descriptor up to its end, held once: the memory grows by
// remapping, never by copying.
class Input {
 public:
  Input() = default;
  ~Input();
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  // Reads `fd` to its end through `calls`; false on a read error or when
  // memory runs out.
  bool read_all(dos::FileCalls& calls, int fd);
  std::string_view bytes() const { return {data_, size_}; }

 private:
  bool grow(std::size_t capacity);

  char* data_ = nullptr;
  std::size_t size_ = 0, capacity_ = 0;
};

}  // namespace unmime
