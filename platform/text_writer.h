// DOS text mode writing: a new file written so that every LF becomes
// CR LF, and the same rule for a text at hand.
#pragma once

#include <cstdint>
#include <cstring>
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
  // The same into `writer`: a writer it already holds (closed) is used
  // again, with its buffer, rather than a new one made; it is reset to
  // nullptr when no file was made.
  static void create_new_at(const std::string& host, Outcome& outcome, std::unique_ptr<TextWriter>& writer);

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
  std::int64_t size() const { return flushed_ + static_cast<std::int64_t>(next_ - buffer_.data()); }
  // Writes what is buffered and closes the file; false on any failure.
  bool close();

 private:
  explicit TextWriter(int fd);
  // Starts on a new file, with nothing written or buffered.
  void start(int fd);
  bool flush();
  // Room for `room` more bytes after those buffered.
  void make_room(std::size_t room) {
    if (buffer_.size() - static_cast<std::size_t>(next_ - buffer_.data()) < room) grow(room);
  }
  // make_room where the buffer has to grow.
  void grow(std::size_t room);
  // Counts `added` bytes put in place, flushing when the buffer is full.
  void added(std::size_t added) {
    next_ += added;
    if (next_ >= flush_at_) flush();
  }
  // write_line for what the inline part leaves: a failed writer, an empty
  // line, a line longer than the room left.
  bool write_line_slowly(std::string_view line);

  int fd_;
  bool ok_ = true;
  std::int64_t flushed_ = 0;  // bytes handed to the file
  // Bytes written into place: `buffer_` up to `next_` is text not yet in
  // the file; the rest, to `end_`, is room, so that a text is put in by
  // plain copies.  The buffer is flushed once `next_` reaches `flush_at_`;
  // once a write has failed, `end_` is the buffer's start: no room.
  std::string buffer_;
  char* next_ = nullptr;
  char* end_ = nullptr;
  char* flush_at_ = nullptr;
};

// Inline: the staging of an article body calls this for every line.  A
// line holds no LF before its last byte, so put_dos_text would copy all of
// it but a last LF in one run and turn that LF into CR LF: the same bytes
// as here, where the line is copied whole, and a last LF is written over by
// a CR and put once more after it.
// A writer that has failed has no room (flush), so that it is always the
// slow part that answers.
inline bool TextWriter::write_line(std::string_view line) {
  const std::size_t n = line.size();
  if (n == 0 || static_cast<std::size_t>(end_ - next_) <= n) [[unlikely]]
    return write_line_slowly(line);
  char* const at = next_;
  std::memcpy(at, line.data(), n);
  const bool lf = at[n - 1] == '\n';
  at[n] = '\n';  // in the room, past the line; counted only after an LF
  if (lf) at[n - 1] = '\r';
  next_ = at + n + (lf ? 1 : 0);
  if (next_ >= flush_at_) [[unlikely]]
    return flush();
  return true;
}

// Appends `text` to `out` as DOS text mode writes it: each LF becomes
// CR LF, a CR already before it included.
void append_dos_text(std::string& out, std::string_view text);
// The same written to `out`, which has room for twice the text's bytes (a
// text of LFs alone); returns the end of what was written.
char* put_dos_text(char* out, std::string_view text);
// The same as a text of its own.
std::string to_dos_text(std::string_view text);

}  // namespace dos
