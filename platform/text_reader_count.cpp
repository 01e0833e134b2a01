// Counting the lines that begin with a prefix, from the bytes as read.
//
// next_line hands out a line from where the last one ended up to its first
// LF within `limit` characters, else `limit` characters.  So a line begins
// at the reader's position, after every LF, and, in a run of more than
// `limit` characters without an LF, every `limit` characters from the
// run's start (the start of each piece of a long line); nowhere else.  A
// line begins with a prefix that holds no LF and is no longer than the
// limit exactly when the text from its first byte does: the line runs on
// at least that far unless the text ends first.  The count is made from
// that rule alone, with no line handed out.
//
// Most of a news batch holds no CR and no Ctrl-Z: those bytes are the text
// as read, and are counted where the read left them, 64 at a time, by
// their LF and first-byte bits.  A stretch that holds either is translated
// a piece at a time, as next_line's text is, and counted by the same rule.
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>

#include "platform/ascii.h"
#include "platform/internal/cpu_features.h"
#include "platform/internal/lf_bits.h"
#include "platform/text_reader.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(DRELL_HAVE_AVX2_TARGET)
#include <immintrin.h>
#endif

namespace dos {
namespace {

constexpr char kCr = '\r';
constexpr char kCtrlZ = '\x1a';

#if defined(DRELL_HAVE_AVX2_TARGET)
// A value that no byte below 0x80 with low four bits n equals.
constexpr char unlike(int n) { return static_cast<char>(0x80 | n); }

// The bits of 64 bytes from the compares of their two halves.
__attribute__((target("avx2"), always_inline)) inline std::uint64_t bits(__m256i low, __m256i high) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(low)) |
         static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(high))) << 32;
}
#endif

// The lines that begin with a prefix in a text handed in as it comes, in
// parts of any size, 64 bytes at a time (a window).  A line's start is
// found by the rule above: where the count starts, the byte after each LF
// (the LF bits shifted by one), and the cuts of a long line, `limit`
// characters after the start of a piece that holds no LF.
//
// Most windows hold an LF and not the prefix's first byte.  No line that
// begins in a stretch of such windows begins with the prefix, wherever
// lines are cut in it, and, for a limit of 64 or more, what the stretch
// leaves for the text after it is set by the last LF of its last window
// alone: the next line begins after it, and is cut `limit` characters
// on, past the window's end, whatever came before.  Such windows are
// passed over, and the state is worked out from the last one's LF bits
// when a window comes that is looked at byte by byte.  (The windows
// before the last of a stretch need hold no LF at all, for the same
// reason: add_as_read_avx2 passes over four at a time where only the
// last holds one.)
class LineStartCount {
 public:
  // `prefix` holds no LF and is 1 to `limit` characters long.
  LineStartCount(std::string_view prefix, std::size_t limit)
      : prefix_(prefix), limit_(limit), may_pass_(limit >= 64), cut_(limit) {
    if (prefix.size() >= 4 && prefix.size() <= 16) words_.emplace(prefix);
  }

  // The next `n` bytes of the text.
  void add(const char* p, std::size_t n) {
    const char lower = ascii::lower(prefix_[0]);
    const char upper = ascii::upper(prefix_[0]);
    const std::uint64_t from = pos_;
    std::uint64_t passed = 0;  // the LF bits of the last window passed over, until the state is caught up
    std::size_t i = 0;
    for (; i + 64 <= n; i += 64) {
      const std::uint64_t lf = byte_bits(p + i, '\n');
      const std::uint64_t first = byte_bits(p + i, lower) | (upper != lower ? byte_bits(p + i, upper) : 0);
      if (may_pass(lf, first)) {
        passed = lf;
        continue;
      }
      if (passed != 0) catch_up(from + i, passed);
      passed = 0;
      window(p + i, 64, lf, first);
    }
    if (passed != 0) catch_up(from + i, passed);
    if (i < n) {
      // The last bytes, from a window of their own; the bits of the bytes
      // after them are cleared.
      char last[64] = {};
      std::memcpy(last, p + i, n - i);
      const std::uint64_t in = ~std::uint64_t{0} >> (64 - (n - i));
      const std::uint64_t first = byte_bits(last, lower) | byte_bits(last, upper);
      window(p + i, n - i, byte_bits(last, '\n') & in, first & in);
    }
  }

#if defined(DRELL_HAVE_AVX2_TARGET)
  // The prefix's first byte can be told, with CR and Ctrl-Z, by one lookup
  // of each byte's low four bits (see add_as_read_avx2): it is no letter
  // (which has two cases), lies below 0x80 and differs from CR and Ctrl-Z
  // in its low four bits.  Windows are passed over as add() passes them.
  bool one_lookup() const {
    const char first = prefix_[0];
    const auto low = static_cast<unsigned char>(first) & 15u;
    return may_pass_ && static_cast<unsigned char>(first) < 0x80 &&
           ascii::lower(first) == ascii::upper(first) && low != (kCr & 15) && low != (kCtrlZ & 15);
  }

  // Adds the bytes from p as add() does, 64 at a time, up to the first 64
  // that hold a CR or a Ctrl-Z (those, and the last bytes short of 64, are
  // left, to be translated); returns the bytes added.  Only where
  // one_lookup().  Each byte is looked up by its low four bits in a table
  // that holds CR, Ctrl-Z and the prefix's first byte each at its own
  // bits, and elsewhere a value no byte with those bits equals: a byte is
  // one of the three exactly when it equals what it looks up (a byte with
  // its top bit set looks up 0, which it is not).  Most windows hold none
  // of the three, and need their LF bits alone.
  __attribute__((target("avx2"))) std::size_t add_as_read_avx2(const char* p, std::size_t n) {
    const char first = prefix_[0];
    char entries[32];
    for (int i = 0; i < 16; ++i) entries[i] = entries[i + 16] = unlike(i);
    entries[kCr & 15] = entries[16 + (kCr & 15)] = kCr;
    entries[kCtrlZ & 15] = entries[16 + (kCtrlZ & 15)] = kCtrlZ;
    entries[first & 15] = entries[16 + (first & 15)] = first;
    const Wide wide{_mm256_loadu_si256(reinterpret_cast<const __m256i*>(entries)), _mm256_set1_epi8('\n'),
                    _mm256_set1_epi8(kCr), _mm256_set1_epi8(kCtrlZ), _mm256_set1_epi8(first)};
    const std::uint64_t from = pos_;
    const char* passed = nullptr;  // the last window passed over, as in add(); its LF bits worked out again
    bool held = held_ != 0;
    std::size_t i = 0;
    constexpr std::size_t kBlock = 256;  // four windows
    constexpr int kHalves = static_cast<int>(kBlock / 32);
    // Four windows at a time, most often passed over together: none holds
    // any of the three bytes, and the last holds an LF (see above).
    for (; i + kBlock <= n; i += kBlock) {
      const char* q = p + i;
      __m256i v[kHalves];
      for (int k = 0; k < kHalves; ++k)
        v[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + 32 * k));
      __m256i any = wide.looked_up(v[0]);
      for (int k = 1; k < kHalves; ++k) any = _mm256_or_si256(any, wide.looked_up(v[k]));
      const __m256i last_lf = _mm256_or_si256(_mm256_cmpeq_epi8(v[kHalves - 2], wide.lf),
                                              _mm256_cmpeq_epi8(v[kHalves - 1], wide.lf));
      if (_mm256_testz_si256(any, any) != 0 && _mm256_testz_si256(last_lf, last_lf) == 0 && !held) {
        passed = q + kBlock - 64;
        continue;
      }
      for (int k = 0; k < kHalves / 2; ++k) {
        const __m256i low = v[2 * k];
        const __m256i high = v[2 * k + 1];
        const std::size_t at = i + 64 * static_cast<std::size_t>(k);
        const std::uint64_t lf = bits(_mm256_cmpeq_epi8(low, wide.lf), _mm256_cmpeq_epi8(high, wide.lf));
        if (!step(p + at, from + at, low, high, lf, wide, passed, held)) return done(from, at, passed);
      }
    }
    for (; i + 64 <= n; i += 64) {
      const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
      const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 32));
      const std::uint64_t lf = bits(_mm256_cmpeq_epi8(a, wide.lf), _mm256_cmpeq_epi8(b, wide.lf));
      if (!step(p + i, from + i, a, b, lf, wide, passed, held)) break;
    }
    return done(from, i, passed);
  }
#endif

  std::size_t count() const { return count_; }

 private:
#if defined(DRELL_HAVE_AVX2_TARGET)
  // What add_as_read_avx2 compares bytes with.
  struct Wide {
    __m256i table, lf, cr, ctrl_z, first;
    // Where the 32 bytes are CR, Ctrl-Z or the prefix's first byte.
    __attribute__((target("avx2"), always_inline)) __m256i looked_up(__m256i bytes) const {
      return _mm256_cmpeq_epi8(bytes, _mm256_shuffle_epi8(table, bytes));
    }
  };

  // One window of add_as_read_avx2, at offset `at` of the text, its
  // halves and its LF bits: passed over, or looked at byte by byte; false,
  // with the window left, where it holds a CR or a Ctrl-Z.
  __attribute__((target("avx2"), always_inline)) bool step(const char* p, std::uint64_t at, __m256i low,
                                                           __m256i high, std::uint64_t lf, const Wide& wide,
                                                           const char*& passed, bool& held) {
    const __m256i any = _mm256_or_si256(wide.looked_up(low), wide.looked_up(high));
    std::uint64_t firsts = 0;
    if (_mm256_testz_si256(any, any) == 0) {
      const __m256i special = _mm256_or_si256(
          _mm256_or_si256(_mm256_cmpeq_epi8(low, wide.cr), _mm256_cmpeq_epi8(low, wide.ctrl_z)),
          _mm256_or_si256(_mm256_cmpeq_epi8(high, wide.cr), _mm256_cmpeq_epi8(high, wide.ctrl_z)));
      if (_mm256_testz_si256(special, special) == 0) return false;
      firsts = bits(_mm256_cmpeq_epi8(low, wide.first), _mm256_cmpeq_epi8(high, wide.first));
    } else if (lf != 0 && !held) {
      passed = p;
      return true;
    }
    if (passed != nullptr) catch_up(at, lf_bits_avx2(passed));
    passed = nullptr;
    window(p, 64, lf, firsts);
    held = held_ != 0;
    return true;
  }

  // The bytes added by add_as_read_avx2, `added` from `from` on.
  __attribute__((target("avx2"))) std::size_t done(std::uint64_t from, std::size_t added,
                                                   const char* passed) {
    if (passed != nullptr) catch_up(from + added, lf_bits_avx2(passed));
    return added;
  }
#endif

  bool may_pass(std::uint64_t lf, std::uint64_t first) const {
    return may_pass_ && lf != 0 && first == 0 && held_ == 0;
  }

  // The windows up to `pos` were passed over, the last with LF bits
  // `last` (not 0): the line after its last LF begins the next window's
  // text, or began there at its last byte.
  void catch_up(std::uint64_t pos, std::uint64_t last) {
    pos_ = pos;
    cut_ = pos - static_cast<std::uint64_t>(std::countl_zero(last)) + limit_;
    line_start_ = (last >> 63) != 0;
  }

  // The next `n` bytes (1 to 64), from p, looked at byte by byte, with
  // their LF bits and the bits of the prefix's first byte (none set for
  // bytes past n).  Only these bytes are looked at: the caller may not
  // know yet whether the bytes after them are text as read.
  void window(const char* p, std::size_t n, std::uint64_t lf, std::uint64_t first) {
    if (held_ != 0) go_on_held(p, n);
    std::uint64_t starts = (lf << 1 | static_cast<std::uint64_t>(line_start_)) & first;
    if (!may_pass_ || cut_ < pos_ + n) {
      cuts(p, n, lf);
    } else if (lf != 0) {
      // No piece is cut here, nor after the last LF (the limit is 64 or
      // more): the next cut is `limit` after it.
      cut_ = pos_ + 64 - static_cast<std::uint64_t>(std::countl_zero(lf)) + limit_;
    }
    line_start_ = (lf >> (n - 1) & 1) != 0;
    for (; starts != 0; starts &= starts - 1) {
      const auto at = static_cast<std::size_t>(std::countr_zero(starts));
      check(p + at, n - at);
    }
    pos_ += n;
  }

  // A line begins at p, with `rest` bytes of its window from there.  Where
  // they are fewer than the prefix's, and begin it, the rest of it is
  // looked for in the next window.  Only one line at a time can be held
  // so: a later start within the prefix would follow an LF, which the
  // prefix does not hold, or a cut, which lies `limit` characters on.
  void check(const char* p, std::size_t rest) {
    const std::size_t size = prefix_.size();
    if (rest >= size) {
      const std::string_view text(p, size);
      count_ += (words_ ? words_->starts(text) : ascii::iequal(text, prefix_)) ? 1 : 0;
    } else if (ascii::iequal(std::string_view(p, rest), prefix_.substr(0, rest))) {
      held_ = rest;
    }
  }

  void go_on_held(const char* p, std::size_t n) {
    const std::size_t need = prefix_.size() - held_;
    const std::size_t have = n < need ? n : need;
    if (!ascii::iequal(std::string_view(p, have), prefix_.substr(held_, have))) {
      held_ = 0;
    } else if (have == need) {
      ++count_;
      held_ = 0;
    } else {
      held_ += have;
    }
  }

  // The LFs and cuts of the window, in order.  An LF before the cut ends
  // the piece, and the next one is cut `limit` after it; else a piece
  // begins at the cut (one of an LF alone where the LF lies at the cut,
  // which begins with no prefix).
  void cuts(const char* p, std::size_t n, std::uint64_t lf) {
    for (;;) {
      const std::uint64_t next_lf =
          lf != 0 ? pos_ + static_cast<std::uint64_t>(std::countr_zero(lf)) : UINT64_MAX;
      if (next_lf < cut_) {
        cut_ = next_lf + 1 + limit_;
        lf &= lf - 1;
        continue;
      }
      if (cut_ >= pos_ + n) return;
      const auto at = static_cast<std::size_t>(cut_ - pos_);
      check(p + at, n - at);
      cut_ += limit_;
    }
  }

  std::string_view prefix_;
  std::optional<ascii::Prefix> words_;  // the prefix compared by words, where it has 4 to 16 bytes
  std::size_t limit_;
  bool may_pass_;           // windows may be passed over (a limit of 64 or more)
  std::uint64_t pos_ = 0;   // the offset in the text of the next byte looked at
  std::uint64_t cut_;       // where the piece begun last is cut, unless an LF comes first
  bool line_start_ = true;  // the next byte looked at begins a line after an LF (or the text)
  std::size_t held_ = 0;    // the bytes of the prefix that a line begun at the end of the last window holds
  std::size_t count_ = 0;
};

// The bytes from p hold no CR and no Ctrl-Z: they are text as read.
bool as_read(const char* p, std::size_t n) {
  return std::memchr(p, kCr, n) == nullptr && std::memchr(p, kCtrlZ, n) == nullptr;
}

}  // namespace

std::size_t TextReader::count_by_lines(std::string_view prefix, std::size_t limit) {
  std::size_t count = 0;
  std::string_view line;
  while (next_line(line, limit)) count += ascii::istarts_with(line, prefix) ? 1 : 0;
  return count;
}

std::size_t TextReader::count_lines_beginning(std::string_view prefix, std::size_t limit) {
  // A limit of 0 gives empty lines without end, none of which begins with
  // anything: the lines read one by one would never be done.
  if (limit == 0) return 0;
  if (prefix.empty() || prefix.size() > limit || prefix.find('\n') != std::string_view::npos) {
    return count_by_lines(prefix, limit);
  }
  LineStartCount count(prefix, limit);
  // The text translated and not yet handed out comes first; the text
  // buffer then holds the pieces translated for the count.
  count.add(text_ + start_, end_ - start_);
  start_ = end_ = nul_until_ = 0;
#if defined(DRELL_HAVE_AVX2_TARGET)
  const bool wide = have_avx2() && count.one_lookup();
#endif
  do {
    while (raw_at_ < raw_end_) {
      std::size_t left = raw_end_ - raw_at_;
#if defined(DRELL_HAVE_AVX2_TARGET)
      if (wide) {
        raw_at_ += count.add_as_read_avx2(raw_ + raw_at_, left);
        left = raw_end_ - raw_at_;
        if (left == 0) break;
      }
#endif
      std::size_t piece = left < kPiece ? left : kPiece;
      if (as_read(raw_ + raw_at_, piece)) {
        count.add(raw_ + raw_at_, piece);
      } else {
        count.add(text_, translate(piece, text_));
      }
      raw_at_ += piece;
    }
  } while (read_block());
  return count.count();
}

}  // namespace dos
