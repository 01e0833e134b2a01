// A file or standard input read in DOS text mode: every CR byte is dropped
// wherever it stands, and the first Ctrl-Z byte ends the stream.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "platform/dos_name.h"
#include "platform/file_calls.h"

namespace dos {

class TextReader {
 public:
  // Opens a DOS-style name for text reading through `names`, whose calls
  // the file is then read with; nullptr when it cannot be opened (a
  // directory cannot be opened either).
  static std::unique_ptr<TextReader> open(NameResolver& names, std::string_view name);
  // Reads the process's standard input through `calls`.  The descriptor is
  // not closed.
  static std::unique_ptr<TextReader> standard_input(FileCalls& calls);

  ~TextReader();
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;

  // Reads one line as fgets does with a buffer of limit+1 bytes: up to and
  // including the next LF, or `limit` characters when no LF comes first, or
  // what is left before the end.  The text may hold NUL bytes.  Returns false
  // when nothing is left (or on a read error, see failed()).
  bool read_line(std::string& line, std::size_t limit);
  // The same line, left in place: `line` stays valid until the next read.
  // (Inline: the count and the parse of a batch take every line through it.)
  bool next_line(std::string_view& line, std::size_t limit) {
    const char* const text = buffer_.bytes.get() + start_;
    const std::size_t avail = end_ - start_;
    // Only an LF among the first `limit` characters ends this line.
    const std::size_t window = avail < limit ? avail : limit;
    const void* const lf = window > 0 ? std::memchr(text, '\n', window) : nullptr;
    if (lf == nullptr && avail < limit) return next_line_read(line, limit);
    const std::size_t n =
        lf != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lf) - text) + 1 : window;
    line = std::string_view(text, n);
    start_ += n;
    return true;
  }

  // Back to the start of the stream (files only).  Returns false on failure.
  bool rewind();

  // The bytes of the current read that no line has been taken from yet, as
  // the file holds them: CR bytes kept, and a Ctrl-Z among them still to
  // end the stream.  Right after open() they are the whole first read
  // (empty after a failed one), so that a reader who looks for one thing
  // can search them as they are.
  std::string_view untaken() const;
  // Passes over the first `n` bytes of untaken(), as if the lines they hold
  // had been read; the next line starts after them.  Only while no line has
  // been read since open() or the last skip.
  void skip_untaken(std::size_t n);

  // A read failed (not the end of the stream).
  bool failed() const { return failed_; }

 private:
  TextReader(FileCalls& calls, int fd, bool owned) : calls_(calls), fd_(fd), owned_(owned) {}
  static std::unique_ptr<TextReader> opened(FileCalls& calls, int fd);
  bool read_more();
  bool fill();
  bool next_line_read(std::string_view& line, std::size_t limit);
  bool take(std::string_view& line, std::size_t n);

  FileCalls& calls_;
  int fd_;
  bool owned_;  // the descriptor is closed with the reader
  struct Buffer {
    std::unique_ptr<char[]> bytes;  // not cleared when made: only bytes read are looked at
    std::size_t size = 0;
  } buffer_;
  bool ended_ = false;  // end of file or Ctrl-Z reached
  bool failed_ = false;
  // In the buffer: the text not yet handed out is [start_, end_), the bytes
  // read after it and not yet translated [raw_at_, raw_end_).
  std::size_t start_ = 0;
  std::size_t end_ = 0;
  std::size_t raw_at_ = 0;
  std::size_t raw_end_ = 0;
};

}  // namespace dos
