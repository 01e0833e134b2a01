// The storage of an object kept from the last one deleted for the next one
// made.  A run opens files of a kind one after another (a packet file per
// packet, an article file per article), so each open takes the storage of
// the file closed before it instead of allocating its own.  For a final
// class only, whose objects all have one size; one instance per class.
#pragma once

#include <cstddef>
#include <new>
#include <utility>

namespace dos {

class SpareStorage {
 public:
  void* allocate(std::size_t size) {
    if (spare_ != nullptr) return std::exchange(spare_, nullptr);
    return ::operator new(size);
  }
  void release(void* storage) noexcept {
    if (spare_ == nullptr) {
      spare_ = storage;
    } else {
      ::operator delete(storage);
    }
  }

 private:
  void* spare_ = nullptr;  // kept to the end of the run
};

}  // namespace dos
