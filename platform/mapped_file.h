// The end of an open file mapped read-only into memory, and reading it
// guarded against the file being cut short meanwhile.
//
// A shared mapping shows the file as it stands: when another program cuts
// the file short, a byte of the mapping past the new end raises SIGBUS as
// it is read (and the rest of the page that holds the new end reads as
// zero bytes).  read_guarded() runs a walk over the mapping with a SIGBUS
// handler of its own, installed for the walk only: a fault inside the
// mapping abandons the walk where it stood, any other SIGBUS goes to the
// action that was in place before.  After the walk it looks at the file's
// size once more, so that a walk that read zero bytes past a new end is
// caught too.  Either way the walk reports the file cut short, as a read
// that came short would.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/file_calls.h"

namespace dos {

class MappedFile {
 public:
  // Maps the bytes [from, size) of `fd`, from the page at or below `from`
  // on.  nullptr when they cannot be mapped: nothing to map (from >= size),
  // a size that does not fit in memory, a file or file system that cannot
  // be mapped.
  static std::unique_ptr<MappedFile> map(FileCalls& calls, int fd, std::uint64_t from, std::uint64_t size);
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  // The file offset of the first byte mapped (the page at or below
  // `from`), and the mapped bytes, which run on to `size`.
  std::uint64_t begin() const { return begin_; }
  const char* bytes() const { return static_cast<const char*>(at_); }
  std::size_t length() const { return length_; }

  // The walk is done with the bytes before file offset `offset`: the pages
  // wholly before it are let go (read again from the file should they be
  // touched once more), so that a long walk does not hold the whole file
  // in the process's memory.  Allocates nothing.
  void release_before(std::uint64_t offset) const;

  enum class Walk {
    read,       // the walk ran to its end over the file as it was mapped
    cut_short,  // the file was cut short under the walk: the walk is void
    unguarded,  // no handler could be installed; the walk was not run
  };
  // Runs `walk(arg)`.  Between its start and its end nothing may allocate,
  // lock or otherwise hold state that a jump out of the walk would leave
  // behind: on a fault it is left by siglongjmp.
  Walk read_guarded(void (*walk)(void*), void* arg) const;
  template <class F>
  Walk read_guarded(F& walk) const {
    return read_guarded([](void* f) { (*static_cast<F*>(f))(); }, &walk);
  }

 private:
  MappedFile(int fd, void* at, std::size_t length, std::uint64_t begin, FileCalls& calls)
      : fd_(fd), at_(at), length_(length), begin_(begin), calls_(calls) {}

  int fd_;
  void* at_;
  std::size_t length_;
  std::uint64_t begin_;
  FileCalls& calls_;
};

}  // namespace dos
