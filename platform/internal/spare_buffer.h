// A write buffer kept from one file to the next.  The writers of a run open
// many files one after another (a packet file per packet, an article file
// per article); each takes the buffer its predecessor gave back, so its
// capacity is made once in a run and not grown again for every file.
#pragma once

#include <string>
#include <utility>

namespace dos {

class SpareBuffer {
 public:
  // Moves the spare into `buffer` when it is the larger.  What it holds is
  // what its last user left in it: a user that wants it empty clears it
  // (which keeps the capacity), one that uses it as a sized area of its own
  // keeps the size.
  // Moved, not swapped: a move hands the storage over as it is, where a
  // swap copies the bytes of a text short enough to be held in place.  The
  // smaller storage that a move lets go is not kept; it is the larger that
  // is wanted.
  void lend(std::string& buffer) {
    if (spare_.capacity() > buffer.capacity()) buffer = std::move(spare_);
  }
  // Keeps `buffer` for the next file when it is the larger.
  void take_back(std::string& buffer) {
    if (buffer.capacity() > spare_.capacity()) spare_ = std::move(buffer);
  }

 private:
  std::string spare_;
};

}  // namespace dos
