#include "platform/text_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define DRELL_TEXT_AVX2 1
#endif

#include "platform/dos_name.h"
#include "platform/internal/cpu_features.h"
#include "platform/internal/fd_io.h"
#include "platform/internal/lf_bits.h"

namespace dos {
namespace {
constexpr char kCr = '\r';
constexpr char kCtrlZ = '\x1a';
constexpr std::size_t kFirstCapacity = 8 * 1024;  // a piece and the start of a line before it
// Bytes after the text's capacity that the LF search may load: a word's
// 64 bytes are read whole, though only those before the end count.
constexpr std::size_t kPad = 64;

constexpr std::size_t words_for(std::size_t bytes) { return (bytes + 63) / 64; }

// One more word than the capacity fills: next_line looks at the word after
// the one a line starts in, which may begin at the capacity itself.
std::unique_ptr<std::uint64_t[]> new_lf_bits(std::size_t capacity) {
  return std::unique_ptr<std::uint64_t[]>(new std::uint64_t[capacity / 64 + 2]());
}

std::unique_ptr<char[]> new_text(std::size_t capacity) {
  return std::unique_ptr<char[]>(new char[capacity + kPad]());
}

int open_for_reading(std::string_view name, std::string& host) {
  return on_resolved(name, host,
                     [](const std::string& h) { return ::open(h.c_str(), O_RDONLY | O_CLOEXEC); });
}

}  // namespace

TextReader::Storage::Storage() = default;
TextReader::Storage::~Storage() = default;

void TextReader::Close::operator()(TextReader* reader) const {
  if (reader->kept_) {
    reader->close();
  } else {
    delete reader;
  }
}

std::unique_ptr<TextReader> TextReader::open(std::string_view name) {
  std::string host;
  const int fd = open_for_reading(name, host);
  if (fd < 0) return nullptr;
  std::unique_ptr<TextReader> reader(new TextReader(fd, true, nullptr));
  if (!reader->first_read()) return nullptr;
  return reader;
}

TextReader::InStorage TextReader::open(std::string_view name, Storage& storage) {
  const int fd = open_for_reading(name, storage.host);
  if (fd < 0) return nullptr;
  InStorage reader;
  if (storage.reader && storage.reader->fd_ >= 0) {
    // The storage's reader is still open: this one gets buffers of its own
    // rather than take the file and the lines from under it.
    reader.reset(new TextReader(fd, true, nullptr));
  } else {
    if (storage.reader) {
      storage.reader->start(fd, true);
    } else {
      storage.reader.reset(new TextReader(fd, true, &storage));
      storage.reader->kept_ = true;
    }
    reader.reset(storage.reader.get());
  }
  if (!reader->first_read()) return nullptr;
  return reader;
}

std::unique_ptr<TextReader> TextReader::standard_input() {
  return std::unique_ptr<TextReader>(new TextReader(STDIN_FILENO, false, nullptr));
}

TextReader::TextReader(int fd, bool owned, Storage* storage)
    : buffers_(storage != nullptr ? *storage : own_) {
  if (!buffers_.block) buffers_.block.reset(new char[kChunk]);
  if (!buffers_.text) {
    buffers_.capacity = kFirstCapacity;
    buffers_.text = new_text(kFirstCapacity);
    buffers_.lf_bits = new_lf_bits(kFirstCapacity);
  }
  start(fd, owned);
}

TextReader::~TextReader() { close(); }

// Takes up `fd` from its start, with the buffers as they are.
void TextReader::start(int fd, bool owned) {
  fd_ = fd;
  owned_ = owned;
  ended_ = failed_ = false;
  raw_ = buffers_.block.get();
  text_ = buffers_.text.get();
  lf_bits_ = buffers_.lf_bits.get();
  raw_at_ = raw_end_ = 0;
  start_ = end_ = nul_until_ = 0;
  last_plain_ = true;
}

// The first read tells a directory (which cannot be opened) without a call
// of its own.  Its bytes are left as read, for untaken().
bool TextReader::first_read() { return read_block() || !failed_ || errno != EISDIR; }

void TextReader::close() {
  if (owned_ && fd_ >= 0) ::close(fd_);
  fd_ = -1;
  owned_ = false;
}

namespace {

// Copies [p, p + n) to `out`, every CR dropped; returns the bytes written.
// `out` has room for n bytes.
std::size_t copy_without_cr(char* out, const char* p, std::size_t n) {
  // Most text (a news batch) holds no CR at all: it is copied whole.
  if (std::memchr(p, kCr, n) == nullptr) {
    std::memcpy(out, p, n);
    return n;
  }
  char* o = out;
#if defined(__SSE2__)
  // Sixteen bytes at a time, up to the next CR: the whole block is stored,
  // and the output moves on by the bytes before the CR only, so the rest is
  // written over by the next store.  The output never runs ahead of the
  // input, so every store lies within the n bytes of room.
  const __m128i cr = _mm_set1_epi8(kCr);
  while (n >= 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, cr)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), block);
    if (mask == 0) {
      o += 16;
      p += 16;
      n -= 16;
      continue;
    }
    const std::size_t k = static_cast<std::size_t>(std::countr_zero(mask));
    o += k;
    p += k + 1;
    n -= k + 1;
  }
#endif
  for (; n > 0; ++p, --n) {
    *o = *p;
    o += *p != kCr;
  }
  return static_cast<std::size_t>(o - out);
}

#if defined(DRELL_TEXT_AVX2)
// The code for AVX2 is built for it alone and chosen when the run starts.
__attribute__((target("avx2"))) void mark_words_avx2(const char* text, std::uint64_t* bits, std::size_t word,
                                                     std::size_t end) {
  for (; word < end; ++word) bits[word] = lf_bits_avx2(text + word * 64);
}

// A value that no byte below 0x80 with low four bits n equals.
constexpr char unlike(int n) { return static_cast<char>(0x80 | n); }

// Where the 32 bytes are CR, Ctrl-Z or NUL.  Each byte is looked up by its
// low four bits in a table that holds the one of the three with those bits
// (they differ in them), and a value that no byte with those bits equals
// where none has them; a byte is one of the three exactly when it equals
// what it looks up.  A byte with its top bit set looks up 0, which it is
// not.
__attribute__((target("avx2"), always_inline)) inline __m256i special_bytes(__m256i bytes) {
  const __m256i table =
      _mm256_setr_epi8(0, unlike(1), unlike(2), unlike(3), unlike(4), unlike(5), unlike(6), unlike(7),
                       unlike(8), unlike(9), kCtrlZ, unlike(11), unlike(12), kCr, unlike(14), unlike(15),  //
                       0, unlike(1), unlike(2), unlike(3), unlike(4), unlike(5), unlike(6), unlike(7),
                       unlike(8), unlike(9), kCtrlZ, unlike(11), unlike(12), kCr, unlike(14), unlike(15));
  return _mm256_cmpeq_epi8(bytes, _mm256_shuffle_epi8(table, bytes));
}

// The 64 bytes from p hold a CR, a Ctrl-Z or a NUL.
__attribute__((target("avx2"))) bool special_in_64(const char* p) {
  const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
  const __m256i any = _mm256_or_si256(special_bytes(low), special_bytes(high));
  return _mm256_testz_si256(any, any) == 0;
}

// The LF bits of the word of text that holds `from`, worked out whole;
// true where text[from, to) (within that word) holds no CR, Ctrl-Z or NUL.
// The word's bytes outside [from, to) do not count.
__attribute__((target("avx2"))) bool mark_word_avx2(const char* text, std::uint64_t* bits, std::size_t from,
                                                    std::size_t to) {
  const std::size_t word = from / 64;
  const char* p = text + word * 64;
  bits[word] = lf_bits_avx2(p);
  const __m256i low = special_bytes(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
  const __m256i high = special_bytes(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32)));
  const std::uint64_t special =
      static_cast<std::uint32_t>(_mm256_movemask_epi8(low)) |
      static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(high))) << 32;
  const std::size_t lo = from % 64;
  const std::size_t hi = to - word * 64;  // 1 to 64
  const std::uint64_t in_range = (~std::uint64_t{0} >> (64 - hi)) & (~std::uint64_t{0} << lo);
  return (special & in_range) == 0;
}

// Copies the n bytes from `in` to text[from, from + n) and works out their
// LF bits (the words that hold them, whole), in one pass over the bytes
// but at the ends; true where they hold no CR, Ctrl-Z or NUL.  Where they
// do, the bytes and bits are left for the piece to be translated again.
// The bytes from the first word boundary on are loaded once, stored to
// their place and looked at from the same registers; those before it and
// after the last whole word are copied first and their word looked at in
// the text, where the bytes of the word outside the piece lie too.
__attribute__((target("avx2"))) bool copy_plain_avx2(char* text, std::uint64_t* bits, std::size_t from,
                                                     const char* in, std::size_t n) {
  const std::size_t to = from + n;
  std::size_t at = from;
  bool plain = true;
  if (at % 64 != 0) {
    const std::size_t head = std::min(n, 64 - at % 64);
    std::memcpy(text + at, in, head);
    plain = mark_word_avx2(text, bits, at, at + head);
    at += head;
    in += head;
  }
  __m256i special = _mm256_setzero_si256();
  const __m256i lf = _mm256_set1_epi8('\n');
  const std::size_t words = (to - at) / 64;
  char* out = text + at;
  std::uint64_t* word = bits + at / 64;
#pragma GCC unroll 2
  for (const std::uint64_t* end = word + words; word != end; ++word, in += 64, out += 64) {
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 32));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), low);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32), high);
    *word = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, lf))) |
            static_cast<std::uint64_t>(
                static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, lf))))
                << 32;
    special = _mm256_or_si256(special, _mm256_or_si256(special_bytes(low), special_bytes(high)));
  }
  at += words * 64;
  if (at < to) {
    std::memcpy(text + at, in, to - at);
    plain = mark_word_avx2(text, bits, at, to) && plain;
  }
  return plain && _mm256_testz_si256(special, special) != 0;
}

__attribute__((target("avx2"))) bool plain_avx2(const char* p, std::size_t n) {
  std::size_t i = 0;
  for (; i + 64 <= n; i += 64) {
    if (special_in_64(p + i)) return false;
  }
  for (; i < n; ++i) {
    if (p[i] == kCr || p[i] == kCtrlZ || p[i] == '\0') return false;
  }
  return true;
}
#endif

// [p, p + n) holds no CR, no Ctrl-Z and no NUL: it is text as it stands,
// as most of a news batch is.
bool plain_text(const char* p, std::size_t n) {
#if defined(DRELL_TEXT_AVX2)
  if (have_avx2()) return plain_avx2(p, n);
#endif
  return std::memchr(p, kCr, n) == nullptr && std::memchr(p, kCtrlZ, n) == nullptr &&
         std::memchr(p, '\0', n) == nullptr;
}

}  // namespace

// Reads the next block of raw bytes, once the last one is used up.
bool TextReader::read_block() {
  if (raw_at_ == raw_end_) {
    if (ended_) return false;
    ssize_t n;
    do {
      n = ::read(fd_, raw_, kChunk);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
      failed_ = true;
      ended_ = true;
      return false;
    }
    if (n == 0) {
      ended_ = true;
      return false;
    }
    raw_at_ = 0;
    raw_end_ = static_cast<std::size_t>(n);
  }
  return true;
}

// Moves the bytes not yet returned to the front, by whole bit words, so
// that their LF bits move with them as they are.
void TextReader::keep_tail() {
  const std::size_t shift = start_ / 64 * 64;
  if (shift == 0) return;
  const std::size_t kept = end_ - shift;
  std::memmove(text_, text_ + shift, kept);
  std::memmove(lf_bits_, lf_bits_ + shift / 64, words_for(kept) * sizeof(std::uint64_t));
  start_ -= shift;
  end_ -= shift;
  nul_until_ = nul_until_ > shift ? nul_until_ - shift : 0;
}

// Room for `bytes` more after end_: a line longer than the text held so
// far doubles it, for this reader and the readers after it.
void TextReader::make_room(std::size_t bytes) {
  std::size_t capacity = buffers_.capacity;
  if (end_ + bytes <= capacity) return;
  while (capacity < end_ + bytes) capacity *= 2;
  auto text = new_text(capacity);
  auto bits = new_lf_bits(capacity);
  std::memcpy(text.get(), text_, end_);
  std::memcpy(bits.get(), lf_bits_, words_for(end_) * sizeof(std::uint64_t));
  buffers_.text = std::move(text);
  buffers_.lf_bits = std::move(bits);
  buffers_.capacity = capacity;
  text_ = buffers_.text.get();
  lf_bits_ = buffers_.lf_bits.get();
}

// The LF bits of text_[from, to), worked out a word at a time; the word
// that holds `from` is worked out whole again.
void TextReader::mark_lfs(std::size_t from, std::size_t to) {
#if defined(DRELL_TEXT_AVX2)
  if (have_avx2()) return mark_words_avx2(text_, lf_bits_, from / 64, words_for(to));
#endif
  for (std::size_t word = from / 64; word * 64 < to; ++word)
    lf_bits_[word] = byte_bits(text_ + word * 64, '\n');
}

// The `piece` bytes read from raw_at_ on, as text, written to `out` (which
// has room for them); returns the bytes written.  A Ctrl-Z among them ends
// the stream: `piece` is cut to the bytes before it.
std::size_t TextReader::translate(std::size_t& piece, char* out) {
  const char* in = raw_ + raw_at_;
  if (const void* z = std::memchr(in, kCtrlZ, piece)) {
    piece = static_cast<std::size_t>(static_cast<const char*>(z) - in);
    raw_end_ = raw_at_ + piece;
    ended_ = true;
  }
  return copy_without_cr(out, in, piece);
}

bool TextReader::fill() {
  if (!read_block()) return false;
  keep_tail();
  // The bytes read are translated a piece at a time, as lines are asked
  // for: a reader that stops early (a map lookup that found its entry)
  // leaves the rest untouched.
  const char* in = raw_ + raw_at_;
  std::size_t piece = raw_end_ - raw_at_ < kPiece ? raw_end_ - raw_at_ : kPiece;
  const std::size_t from = end_;
  make_room(piece);
#if defined(DRELL_TEXT_AVX2)
  // Most pieces are text as read: copied and their LF bits worked out in
  // one pass over them.  After a piece that was not (most pieces of a
  // text with CR LF line ends are not) the next is looked at first.
  if (last_plain_ && have_avx2()) {
    if (copy_plain_avx2(text_, lf_bits_, from, in, piece)) {
      end_ += piece;
      raw_at_ += piece;
      return true;
    }
    last_plain_ = false;
  }
#endif
  last_plain_ = plain_text(in, piece);
  if (last_plain_) {
    std::memcpy(text_ + end_, in, piece);
    end_ += piece;
  } else {
    end_ += translate(piece, text_ + end_);
    if (std::memchr(text_ + from, '\0', end_ - from) != nullptr) nul_until_ = end_;
  }
  raw_at_ += piece;
  mark_lfs(from, end_);
  return true;
}

bool TextReader::read_line(std::string& line, std::size_t limit) {
  std::string_view view;
  if (!next_line(view, limit)) {
    line.clear();
    return false;
  }
  line.assign(view);
  return true;
}

// The offset from start_ of the first LF among the next `window` bytes
// (`window` when there is none), the first `from` of them known to hold
// none.  A bit found at or past the window is no LF of the line, whether
// the byte is one or lies past end_.
std::size_t TextReader::lf_offset(std::size_t from, std::size_t window) const {
  const std::size_t stop = start_ + window;
  for (std::size_t at = start_ + from; at < stop; at = (at / 64 + 1) * 64) {
    const std::uint64_t bits = lf_bits_[at / 64] >> (at % 64);
    if (bits != 0) {
      const std::size_t lf = at + static_cast<std::size_t>(std::countr_zero(bits));
      return lf < stop ? lf - start_ : window;
    }
  }
  return window;
}

bool TextReader::take(std::string_view& line, std::size_t n) {
  line = std::string_view(text_ + start_, n);
  start_ += n;
  return true;
}

bool TextReader::next_line_slow(std::string_view& line, std::size_t limit) {
  line = std::string_view();
  if (limit == 0) return true;
  std::size_t scanned = 0;  // bytes after start_ known to hold no LF
  for (;;) {
    const std::size_t avail = end_ - start_;
    // Only an LF among the first `limit` characters ends this line.
    const std::size_t window = avail < limit ? avail : limit;
    const std::size_t lf = lf_offset(scanned, window);
    if (lf < window) return take(line, lf + 1);
    if (avail >= limit) return take(line, limit);
    scanned = avail;
    if (!fill()) return avail != 0 && take(line, avail);
  }
}

// Where the line that holds text_[at] begins, for `at` from start_ to
// end_: lines run from start_, and from the byte after each LF, to the
// next LF or for `limit` characters, so from the last LF before `at` (or
// from start_) they begin every `limit` characters.  The search goes back
// no further than start_, which the caller moves past `at` before it asks
// again, so a pass looks at each word about once.
std::size_t TextReader::line_start_of(std::size_t at, std::size_t limit) const {
  const std::size_t first_word = start_ / 64;
  std::size_t word = at / 64;
  std::uint64_t bits = lf_bits_[word] & ((std::uint64_t{1} << (at % 64)) - 1);  // before `at`
  while (bits == 0 && word > first_word) bits = lf_bits_[--word];
  if (word == first_word) bits &= ~std::uint64_t{0} << (start_ % 64);  // from start_
  const std::size_t from =
      bits != 0 ? word * 64 + 64 - static_cast<std::size_t>(std::countl_zero(bits)) : start_;
  // Most lines are shorter than the limit: no division to cut them.
  const std::size_t run = at - from;
  return run < limit ? from : from + run / limit * limit;
}

// Passes over the line at start_ where its end lies in the text already
// translated, as next_line would end it; false where it does not.
bool TextReader::pass_line(std::size_t limit) {
  const std::size_t avail = end_ - start_;
  const std::size_t window = avail < limit ? avail : limit;
  const std::size_t lf = lf_offset(0, window);
  if (lf < window) {
    start_ += lf + 1;
  } else if (avail >= limit) {
    start_ += limit;
  } else {
    return false;
  }
  return true;
}

// Passes over the lines in the text translated up to one that begins with
// `first` or one whose end is still to be translated.  The search is for
// the byte alone: no line before its first place can begin with it, and
// line_start_of tells whether a line begins there.
void TextReader::pass_lines_not_beginning(char first, std::size_t limit) {
  while (start_ < end_) {
    const void* found = std::memchr(text_ + start_, first, end_ - start_);
    const std::size_t at =
        found != nullptr ? static_cast<std::size_t>(static_cast<const char*>(found) - text_) : end_;
    const std::size_t line = line_start_of(at, limit);
    start_ = line;
    if (found != nullptr && line == at) return;
    // The line that holds `at`, or the last one, goes too where it ends in
    // the text translated.
    if (!pass_line(limit)) return;
  }
}

bool TextReader::next_line_beginning(char first, std::string_view& line, std::size_t limit) {
  if (limit == 0) return false;
  for (;;) {
    pass_lines_not_beginning(first, limit);
    if (!next_line(line, limit)) return false;
    if (line[0] == first) return true;
  }
}

// The first place in [from, to) where a line begins with `first` (`to`
// where none does), `from` a line's beginning at or after start_.  Every
// LF ends a line, so a line begins right after one; elsewhere one begins
// only where a line cut at the limit goes on, which line_start_of tells.
std::size_t TextReader::line_beginning(char first, std::size_t from, std::size_t to,
                                       std::size_t limit) const {
  while (from < to) {
    const void* found = std::memchr(text_ + from, first, to - from);
    if (found == nullptr) return to;
    const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(found) - text_);
    if (at == start_ || text_[at - 1] == '\n' || line_start_of(at, limit) == at) return at;
    from = at + 1;
  }
  return to;
}

bool TextReader::next_lines_before(char first, std::string_view& lines, std::size_t limit) {
  if (limit == 0) return false;
  for (;;) {
    if (start_ < end_ && text_[start_] == first) return false;
    // A line in the text translated that begins with `first` ends the run
    // where it begins.  Without one, the lines that end in the text end
    // where the line that holds its end begins; the rest of that line is
    // still to come.  (A line that begins with `first` at or after that
    // place begins there: no other line begins in the last, unended one.)
    std::size_t stop = line_beginning(first, start_, end_, limit);
    if (stop == end_) stop = line_start_of(end_, limit);
    if (stop > start_) {
      lines = std::string_view(text_ + start_, stop - start_);
      start_ = stop;
      return true;
    }
    if (!fill()) {
      // The end of the stream: what is left is the last line, which does
      // not begin with `first`.
      if (failed_ || start_ == end_) return false;
      lines = std::string_view(text_ + start_, end_ - start_);
      start_ = end_;
      return true;
    }
  }
}

std::string_view TextReader::untaken() const { return std::string_view(raw_ + raw_at_, raw_end_ - raw_at_); }

void TextReader::skip_untaken(std::size_t n) {
  if (n > raw_end_ - raw_at_) n = raw_end_ - raw_at_;
  raw_at_ += n;
}

bool TextReader::rewind() {
  if (::lseek(fd_, 0, SEEK_SET) != 0) return false;
  start_ = end_ = nul_until_ = 0;
  raw_at_ = raw_end_ = 0;
  ended_ = false;
  failed_ = false;
  return true;
}

}  // namespace dos
