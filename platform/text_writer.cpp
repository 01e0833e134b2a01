#include "platform/text_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "platform/dos_name.h"
#include "platform/internal/cpu_features.h"
#include "platform/internal/fd_io.h"
#include "platform/internal/spare_buffer.h"

namespace dos {
namespace {
// Large enough for an article's staged body to go in one write.
constexpr std::size_t kFlushAt = 40 * 1024;
// Room past twice a text's bytes that the expansion may store into.
constexpr std::size_t kPutPad = 64;
char* put_dos_text_padded(char* out, std::string_view text);

SpareBuffer& spare() {
  static SpareBuffer& buffer = *new SpareBuffer;  // kept to the end of the run
  return buffer;
}
}  // namespace

TextWriter::TextWriter(int fd) {
  spare().lend(buffer_);
  start(fd);
}

void TextWriter::start(int fd) {
  fd_ = fd;
  ok_ = true;
  flushed_ = 0;
  // Room for a flush's worth and as much again, so that the lines of a
  // body go in without the buffer growing.
  if (buffer_.size() < 2 * kFlushAt) buffer_.resize(2 * kFlushAt);
  next_ = buffer_.data();
  end_ = buffer_.data() + buffer_.size();
  flush_at_ = buffer_.data() + kFlushAt;
}

std::unique_ptr<TextWriter> TextWriter::create_new(std::string_view name, Outcome& outcome) {
  return create_new_at(resolve(name), outcome);
}

std::unique_ptr<TextWriter> TextWriter::create_new_at(const std::string& host, Outcome& outcome) {
  std::unique_ptr<TextWriter> writer;
  create_new_at(host, outcome, writer);
  return writer;
}

void TextWriter::create_new_at(const std::string& host, Outcome& outcome,
                               std::unique_ptr<TextWriter>& writer) {
  int fd = ::open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    outcome = errno == EEXIST ? Outcome::kExists : Outcome::kFailed;
    writer.reset();
    return;
  }
  outcome = Outcome::kCreated;
  if (writer && writer->fd_ < 0) {
    writer->start(fd);
  } else {
    writer.reset(new TextWriter(fd));
  }
}

TextWriter::~TextWriter() {
  if (fd_ >= 0) ::close(fd_);
  spare().take_back(buffer_);
}

// Writes what is buffered and empties the buffer; once a write has failed,
// nothing more is written.
bool TextWriter::flush() {
  const std::size_t used = static_cast<std::size_t>(next_ - buffer_.data());
  if (ok_ && used > 0) ok_ = write_all(fd_, buffer_.data(), used);
  flushed_ += static_cast<std::int64_t>(used);
  next_ = buffer_.data();
  if (!ok_) end_ = next_;  // no room: write_line takes its slow part, which answers false
  return ok_;
}

void TextWriter::grow(std::size_t room) {
  // Grown as a text grows, to twice its size at least: the buffer ends up
  // as large as the largest run of text between two flushes needs.
  const std::size_t used = static_cast<std::size_t>(next_ - buffer_.data());
  const std::size_t twice = 2 * buffer_.size();
  buffer_.resize(used + room > twice ? used + room : twice);
  next_ = buffer_.data() + used;
  end_ = buffer_.data() + buffer_.size();
  flush_at_ = buffer_.data() + kFlushAt;
}

bool TextWriter::write(std::string_view text) {
  if (!ok_) return false;
  make_room(2 * text.size() + kPutPad);
  added(static_cast<std::size_t>(put_dos_text_padded(next_, text) - next_));
  return ok_;
}

bool TextWriter::write_line_slowly(std::string_view line) {
  if (!ok_) return false;
  if (line.empty()) return true;
  make_room(line.size() + 1);
  return write_line(line);
}

bool TextWriter::close() {
  if (fd_ < 0) return false;
  bool good = flush();
  int fd = fd_;
  fd_ = -1;
  return ::close(fd) == 0 && good;
}

namespace {

// put_dos_text one byte at a time, for what is too short for blocks.
char* put_dos_bytes(char* out, const char* p, std::size_t n) {
  for (; n > 0; ++p, --n) {
    if (*p == '\n') *out++ = '\r';
    *out++ = *p;
  }
  return out;
}

#if defined(DRELL_HAVE_AVX2_TARGET)
// Puts out the first `n` (at most 32) of the 32 bytes from p, the block
// `block` as loaded, whose LFs among those n are the bits of `lfs`.  The
// block is stored whole where it goes as long as no LF is in it; at each
// LF, in order, a CR is written over the LF's place, and the 32 bytes
// from the LF on are stored one byte further on, which puts the LF after
// the CR and everything behind it one place on.  So an LF costs one store
// of a byte and one of 32 bytes, and the bytes between two LFs are never
// copied more than that.  32 bytes are loaded from each LF on (up to 63
// from p) and up to 32 stored past the output's end.
__attribute__((target("avx2,bmi"), always_inline)) inline char* put_block_avx2(char* out, const char* p,
                                                                               __m256i block,
                                                                               std::uint64_t lfs,
                                                                               std::size_t n) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), block);
  while (lfs != 0) {
    const std::size_t k = static_cast<std::size_t>(std::countr_zero(lfs));
    out[k] = '\r';
    ++out;
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k),
                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + k)));
    lfs &= lfs - 1;
  }
  return out + n;
}

// The LFs of a block as the low 32 bits of a word (a word of 64 bits, so
// that the positions taken from it need no widening).
__attribute__((target("avx2"), always_inline)) inline std::uint64_t lf_bits_32(__m256i block) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(block, _mm256_set1_epi8('\n'))));
}

// Processors with AVX2 have BMI1 too (tzcnt and blsr, which take the
// positions of the LFs one instruction each); it is asked for all the same.
bool have_avx2_bmi() {
  static const bool yes = [] {
    if (!have_avx2()) return false;
    __builtin_cpu_init();
    return __builtin_cpu_supports("bmi") != 0;
  }();
  return yes;
}

// put_dos_text 32 bytes at a time while 64 are left, so that every load
// lies in the text; the output stays within twice the input consumed plus
// the LFs of the block at hand, so a store of 32 bytes from an LF's place
// (at most 31 into the block) stays within the room, since 64 more bytes
// of text are still to come.  With `padded`, the output has 64 bytes of
// room more, and the rest (under 64 bytes) goes through a copy of it in a
// buffer with room for the loads of its last block: every byte is put
// out.  Returns the output's end; `text` and `size` are moved past what it
// put out.
__attribute__((target("avx2,bmi"))) char* put_dos_blocks_avx2(char* out, const char*& text, std::size_t& size,
                                                              bool padded) {
  // Kept in locals: stores through `out` might otherwise be taken to change them.
  const char* p = text;
  std::size_t n = size;
  for (; n >= 64; p += 32, n -= 32) {
    const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    out = put_block_avx2(out, p, block, lf_bits_32(block), 32);
  }
  if (padded && n > 0) {
    alignas(32) char rest[64 + 32];
    std::memcpy(rest, p, n);
    for (const char* r = rest; n > 0; r += 32) {
      const std::size_t take = n < 32 ? n : 32;
      const std::uint64_t in_rest = (std::uint64_t{1} << take) - 1;
      const __m256i block = _mm256_load_si256(reinterpret_cast<const __m256i*>(r));
      out = put_block_avx2(out, r, block, lf_bits_32(block) & in_rest, take);
      p += take;
      n -= take;
    }
  }
  text = p;
  size = n;
  return out;
}
#endif

// put_dos_text where the output has kPutPad bytes of room more.
char* put_dos_text_padded(char* out, std::string_view text) {
#if defined(DRELL_HAVE_AVX2_TARGET)
  if (have_avx2_bmi()) {
    const char* p = text.data();
    std::size_t n = text.size();
    return put_dos_blocks_avx2(out, p, n, true);
  }
#endif
  return put_dos_text(out, text);
}

}  // namespace

char* put_dos_text(char* out, std::string_view text) {
  const char* p = text.data();
  std::size_t n = text.size();
#if defined(DRELL_HAVE_AVX2_TARGET)
  if (n >= 64 && have_avx2_bmi()) out = put_dos_blocks_avx2(out, p, n, false);
#endif
#if defined(__SSE2__)
  // Sixteen bytes at a time while 32 are left, so that every load lies in
  // the text.  A block is stored whole from the byte after the last LF put
  // out, and the output moves on only by the bytes before the next LF,
  // after which CR LF goes: what lies beyond is written over by the next
  // store.  The output never runs more than twice the input consumed, plus
  // one store, which stays within the room of twice the text's bytes since
  // 32 more are still to come.
  const __m128i lf = _mm_set1_epi8('\n');
  while (n >= 32) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, lf)));
    std::size_t from = 0;  // bytes of the block put out
    while (mask != 0) {
      const std::size_t k = static_cast<std::size_t>(std::countr_zero(mask));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + from)));
      out += k - from;
      *out++ = '\r';
      *out++ = '\n';
      from = k + 1;
      mask &= mask - 1;
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + from)));
    out += 16 - from;
    p += 16;
    n -= 16;
  }
#endif
  return put_dos_bytes(out, p, n);
}

void append_dos_text(std::string& out, std::string_view text) {
  const std::size_t at = out.size();
  out.resize(at + 2 * text.size());
  char* end = put_dos_text(out.data() + at, text);
  out.resize(static_cast<std::size_t>(end - out.data()));
}

std::string to_dos_text(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16 + 2);
  append_dos_text(out, text);
  return out;
}

}  // namespace dos
