// DOS text mode writing: a new file written so that every LF becomes
// CR LF, and the same rule for a text at hand.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace dos {

class TextWriter {
 public:
  enum class Outcome { kCreated, kExists, kFailed };

  // Creates the file exclusively: an existing file of that name (in any
  // letter case) is never overwritten.  nullptr with `outcome` exists when
  // the name is taken, failed when the file cannot be made for another reason.
  static std::unique_ptr<TextWriter> create_new(std::string_view name, Outcome& outcome);
  // The same for a host path already resolved, the name in it known to be
  // free in every letter case: one call.
  static std::unique_ptr<TextWriter> create_new_at(const std::string& host, Outcome& outcome);

  ~TextWriter();
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;

  // Writes the text in DOS form.  False once a write has failed.
  bool write(std::string_view text);
  // The same for one line as a text reader gives it: an LF, if the line
  // has one, only as its last byte.  Equal to write() for such a line, and
  // cheaper: the line is copied whole without a search for LF bytes.
  bool write_line(std::string_view line);
  // The bytes written so far, as they stand in the file (filesize).
  std::int64_t size() const { return written_; }
  // Writes what is buffered and closes the file; false on any failure.
  bool close();

 private:
  explicit TextWriter(int fd);
  bool flush();
  // Room for `room` more bytes after the first `used_`.
  void make_room(std::size_t room);
  // Counts `added` bytes put in place, flushing when the buffer is full.
  void added(std::size_t added);

  int fd_;
  bool ok_ = true;
  std::int64_t written_ = 0;
  // Bytes written into place: the first `used_` bytes of `buffer_` are text
  // not yet in the file; the rest is room, so that a text is put in by
  // plain copies.
  std::string buffer_;
  std::size_t used_ = 0;
};

// Appends `text` to `out` as DOS text mode writes it: each LF becomes
// CR LF, a CR already before it included.
void append_dos_text(std::string& out, std::string_view text);
// The same written to `out`, which has room for twice the text's bytes (a
// text of LFs alone); returns the end of what was written.
char* put_dos_text(char* out, std::string_view text);
// The same as a text of its own.
std::string to_dos_text(std::string_view text);

}  // namespace dos
