// A write buffer kept from one file to the next.  The writers of a run open
// many files one after another (a packet file per packet, an article file
// per article); each takes the buffer its predecessor gave back, so its
// capacity is made once in a run and not grown again for every file.
#pragma once

#include <string>

namespace dos {

class SpareBuffer {
 public:
  // Moves the spare's bytes of capacity into `buffer` (emptied).
  void lend(std::string& buffer) {
    buffer.clear();
    if (spare_.capacity() > buffer.capacity()) buffer.swap(spare_);
  }
  // Keeps `buffer`'s capacity for the next file when it is the larger.
  void take_back(std::string& buffer) {
    buffer.clear();
    if (buffer.capacity() > spare_.capacity()) buffer.swap(spare_);
  }

 private:
  std::string spare_;
};

}  // namespace dos
