/*
 * Reads input in blocks and lets a caller look at its first bytes before consuming them. peek()
 * fills head_, skip() moves at_ past held bytes, and read() hands out what remains before turning
 * to the source.
 */
#include "newsdrop/byte_source.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/standard_input.h"

namespace newsdrop {

long InputSource::read(char* data, std::size_t size) {
  long n = dos::read_standard_input(calls_, data, size);
  if (n < 0) error_ = std::strerror(errno);
  return n;
}

bool PeekingSource::peek(std::size_t size, std::string_view& head) {
  // Drops consumed bytes, which invalidates the view an earlier peek() gave.
  head_.erase(0, at_);
  at_ = 0;
  char block[512];
  while (head_.size() < size) {
    long n = in_.read(block, std::min(sizeof block, size - head_.size()));
    if (n < 0) return false;
    // At the end of input the head is just shorter than asked.
    if (n == 0) break;
    head_.append(block, static_cast<std::size_t>(n));
  }
  head = std::string_view(head_).substr(0, size);
  return true;
}

void PeekingSource::skip(std::size_t size) { at_ = std::min(head_.size(), at_ + size); }

long PeekingSource::read(char* data, std::size_t size) {
  if (at_ < head_.size()) {
    std::size_t n = std::min(size, head_.size() - at_);
    std::memcpy(data, head_.data() + at_, n);
    at_ += n;
    return static_cast<long>(n);
  }
  return in_.read(data, size);
}

}  // namespace newsdrop
