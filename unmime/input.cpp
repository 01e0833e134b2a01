/*
 * Collects a descriptor's bytes in one anonymous mapping that doubles when full and is unmapped by
 * the destructor.
 */
#include "unmime/input.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>

namespace unmime {

Input::~Input() {
  if (data_ != nullptr) munmap(data_, capacity_);
}

bool Input::grow(std::size_t capacity) {
  // The mapping may move, so a view taken from bytes() earlier does not survive growth.
  void* p = data_ == nullptr
                ? mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                : mremap(data_, capacity_, capacity, MREMAP_MAYMOVE);
  if (p == MAP_FAILED) return false;
  data_ = static_cast<char*>(p);
  capacity_ = capacity;
  return true;
}

bool Input::read_all(dos::FileCalls& calls, int fd) {
  constexpr std::size_t kFirst = 1 << 16;
  for (;;) {
    // Growing first keeps the read length above 0, as a zero-length read would look like the end.
    // 100000 bytes need 65536, then 131072.
    if (size_ == capacity_ && !grow(capacity_ == 0 ? kFirst : capacity_ * 2)) return false;
    const ssize_t n = calls.read(fd, data_ + size_, capacity_ - size_);
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    size_ += static_cast<std::size_t>(n);
  }
}

}  // namespace unmime
