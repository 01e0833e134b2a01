// A write buffer kept from one file to the next.  The writers of a run open
// many files one after another (a packet file per packet, an article file
// per article); each takes the buffer its predecessor gave back, so its
// capacity is made once in a run and not grown again for every file.
#pragma once

#include <string>

namespace dos {

class SpareBuffer {
 public:
  // Moves the spare into `buffer` when it is the larger.  What it holds is
  // what its last user left in it: a user that wants it empty clears it
  // (which keeps the capacity), one that uses it as a sized area of its own
  // keeps the size.
  void lend(std::string& buffer) {
    if (spare_.capacity() > buffer.capacity()) buffer.swap(spare_);
  }
  // Keeps `buffer` for the next file when it is the larger.
  void take_back(std::string& buffer) {
    if (buffer.capacity() > spare_.capacity()) buffer.swap(spare_);
  }

 private:
  std::string spare_;
};

}  // namespace dos
