// A file or standard input read in DOS text mode: every CR byte is dropped
// wherever it stands, and the first Ctrl-Z byte ends the stream.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace dos {

class TextReader {
 public:
  // Opens a DOS-style name for text reading; nullptr when it cannot be
  // opened (a directory cannot be opened either).
  static std::unique_ptr<TextReader> open(std::string_view name);
  // The buffers of a reader, and the reader itself, for files read one
  // after another to share (one reader at a time), so that opening one
  // allocates nothing once the first is done.
  struct Storage {
    Storage();
    ~Storage();
    Storage(const Storage&) = delete;
    Storage& operator=(const Storage&) = delete;

    std::unique_ptr<char[]> block;             // bytes as read
    std::unique_ptr<char[]> text;              // translated bytes, padded after `capacity`
    std::unique_ptr<std::uint64_t[]> lf_bits;  // bit i of word i / 64: text[i] is an LF
    std::size_t capacity = 0;                  // bytes of text that lines may take
    std::string host;                          // the host path of the last open
    std::unique_ptr<TextReader> reader;        // the reader, reopened by each open
  };
  // Closes, but keeps, a reader that lives in a Storage (deletes one that
  // does not).
  struct Close {
    void operator()(TextReader* reader) const;
  };
  using InStorage = std::unique_ptr<TextReader, Close>;
  // The same, with the reader and the bytes read in `storage`, which must
  // outlive the reader.  The file is closed when the result goes.  While
  // the storage's reader is open, another gets buffers of its own.
  static InStorage open(std::string_view name, Storage& storage);
  // Reads the process's standard input.  The descriptor is not closed.
  static std::unique_ptr<TextReader> standard_input();

  ~TextReader();
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;

  // Reads one line as fgets does with a buffer of limit+1 bytes: up to and
  // including the next LF, or `limit` characters when no LF comes first, or
  // what is left before the end.  The text may hold NUL bytes.  Returns false
  // when nothing is left (or on a read error, see failed()).
  bool read_line(std::string& line, std::size_t limit);
  // The same line, left in place: `line` stays valid until the next read.
  bool next_line(std::string_view& line, std::size_t limit);
  // The next of the same lines that begins with `first`, the lines before
  // it passed over without being handed out; false when none is left (and
  // for a limit of 0, which gives no line that begins with anything).
  bool next_line_beginning(char first, std::string_view& line, std::size_t limit);
  // The lines from the position on up to the next that begins with
  // `first`, as many of them as the text at hand holds whole (at least
  // one): the same lines next_line would give one by one, handed out as
  // one run, left in place like next_line's line.  False, with nothing
  // read, where the next line begins with `first` or nothing is left (or
  // for a limit of 0): next_line reads what there is.
  bool next_lines_before(char first, std::string_view& lines, std::size_t limit);
  // The number of lines from the position to the end that begin with
  // `prefix` (ignoring the case of ASCII letters), as next_line with
  // `limit` would read them one by one; the reader is at the end after it.
  // The lines are not handed out: most of the text is looked at as read.
  // 0, with nothing read, for a limit of 0 (as next_line_beginning).
  std::size_t count_lines_beginning(std::string_view prefix, std::size_t limit);
  // The line, the last one handed out (or the run of lines), holds no NUL
  // byte.  False only where it may: the text it was taken from held one.
  bool nul_free(std::string_view line) const { return line.data() >= text_ + nul_until_; }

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
  TextReader(int fd, bool owned, Storage* storage);
  void start(int fd, bool owned);
  bool first_read();
  void close();
  bool read_block();
  bool fill();
  void keep_tail();
  void make_room(std::size_t bytes);
  void mark_lfs(std::size_t from, std::size_t to);
  std::size_t lf_offset(std::size_t from, std::size_t window) const;
  std::size_t line_start_of(std::size_t at, std::size_t limit) const;
  bool pass_line(std::size_t limit);
  void pass_lines_not_beginning(char first, std::size_t limit);
  bool next_line_slow(std::string_view& line, std::size_t limit);
  std::size_t line_beginning(char first, std::size_t from, std::size_t to, std::size_t limit) const;
  bool take(std::string_view& line, std::size_t n);
  std::size_t translate(std::size_t& piece, char* out);
  std::size_t count_by_lines(std::string_view prefix, std::size_t limit);

  int fd_ = -1;
  bool owned_ = false;
  bool kept_ = false;   // the reader of a Storage, reopened by each open
  bool ended_ = false;  // end of file or Ctrl-Z reached
  bool failed_ = false;
  Storage own_;  // the buffers of a reader without a Storage
  Storage& buffers_;
  static constexpr std::size_t kChunk = 64 * 1024;  // bytes asked for by one read
  static constexpr std::size_t kPiece = 4 * 1024;   // bytes read translated at a time
  char* raw_ = nullptr;                             // bytes read, not yet translated from raw_at_ on
  std::size_t raw_at_ = 0;
  std::size_t raw_end_ = 0;
  // The translated bytes not yet returned are text_[start_, end_); the LF
  // bits of every byte before end_ are kept in lf_bits_.
  char* text_ = nullptr;
  std::uint64_t* lf_bits_ = nullptr;
  std::size_t start_ = 0;
  std::size_t end_ = 0;
  std::size_t nul_until_ = 0;  // no NUL at or after text_[nul_until_]
  bool last_plain_ = true;     // the last piece translated held no CR, Ctrl-Z or NUL
};

// Most lines end in an LF that lies in the bit word of their first byte or
// in the next one, within the text translated and within the limit: they
// are handed out from the LF bits without a call.  Bits of bytes at or past
// end_ are not kept and may be set; an LF found there lies past the window,
// so the line is left to next_line_slow, as is every other case.
inline bool TextReader::next_line(std::string_view& line, std::size_t limit) {
  const std::size_t avail = end_ - start_;
  const std::size_t window = avail < limit ? avail : limit;
  const std::size_t word = start_ / 64;
  const std::size_t bit = start_ % 64;
  const std::uint64_t here = lf_bits_[word] >> bit;
  std::size_t n;
  if (here != 0) {
    n = static_cast<std::size_t>(std::countr_zero(here));
  } else {
    const std::uint64_t next = lf_bits_[word + 1];
    if (next == 0) return next_line_slow(line, limit);
    n = 64 - bit + static_cast<std::size_t>(std::countr_zero(next));
  }
  if (n >= window) return next_line_slow(line, limit);
  line = std::string_view(text_ + start_, n + 1);
  start_ += n + 1;
  return true;
}

}  // namespace dos
