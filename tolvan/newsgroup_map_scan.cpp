#include "tolvan/newsgroup_map_scan.h"

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

#include "platform/ascii.h"
#include "tolvan/newsgroup_map.h"

namespace tolvan {

namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr char kCtrlZ = '\x1a';
// Bit 5 of a byte: the only bit in which a lower-case letter differs from
// its capital.  Two bytes that are equal ignoring the case of letters are
// equal with it set ('@' and '`' are too, so this only rules out).
constexpr char kCaseBit = 0x20;
constexpr std::uint64_t kCaseBits = 0x2020202020202020ULL;

std::uint64_t word_at(const char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

// How seldom a byte stands in the names of a map: 0 for the rarest (signs
// other than '.' and '-', digits), up to 3 for the common letters and the
// dots and dashes that every name holds.
int rarity(char c) {
  constexpr std::uint32_t kRareLetters = [] {
    std::uint32_t bits = 0;
    for (char r : std::string_view("bfgjkqvwxyz")) bits |= 1U << (r - 'a');
    return bits;
  }();
  const char l = ascii::lower(c);
  if (l >= '0' && l <= '9') return 0;
  if (l >= 'a' && l <= 'z') return (kRareLetters >> (l - 'a') & 1U) != 0 ? 1 : 2;
  return c == '.' || c == '-' ? 3 : 0;
}

}  // namespace

WantedGroup::WantedGroup(std::string_view name) : name_(name) {
  int best = 4;
  for (std::size_t i = 1; i + 1 < name.size(); ++i) {
    if (rarity(name[i]) <= best) {
      best = rarity(name[i]);
      probe_ = i;
    }
  }
}

bool WantedGroup::equals_at(const char* text) const {
  const char* name = name_.data();
  const std::size_t n = name_.size();
  // Most texts differ from the name with the case bit set in every byte;
  // eight bytes at a time tell them apart cheaply.
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    if ((word_at(text + i) | kCaseBits) != (word_at(name + i) | kCaseBits)) return false;
  }
  for (; i < n; ++i) {
    if ((text[i] | kCaseBit) != (name[i] | kCaseBit)) return false;
  }
  for (i = 0; i < n; ++i) {
    if (ascii::upper(text[i]) != ascii::upper(name[i])) return false;
  }
  return true;
}

bool entry_matches(std::string_view line, const WantedGroup& group, std::string_view& subtype) {
  const char* p = line.data();
  const std::size_t size = line.size();
  // The subtype: up to the first blank, unless a ';' or a NUL ends the
  // line first.
  std::size_t b = 0;
  while (b < size && p[b] != ' ') {
    if (p[b] == ';' || p[b] == '\0') return false;
    ++b;
  }
  if (b == size) return false;
  std::size_t g = b + 1;
  while (g < size && p[g] == ' ') ++g;
  const std::size_t n = group.size();
  if (size - g < n) return false;
  const char* text = p + g;
  if (!group.equals_at(text)) return false;
  // A ';' or a NUL ends the line before the newsgroup's end.
  for (std::size_t i = 0; i < n; ++i) {
    if (text[i] == ';' || text[i] == '\0') return false;
  }
  subtype = std::string_view(p, b);
  return true;
}

// Why the scan decides as reading the map line by line does.
//
// Read in text mode, the map loses every CR, ends at its first Ctrl-Z, and
// a line is what one read of at most kMapLineLimit characters gives, up to
// and including an LF.  Let s be 0 or an offset just after an LF, let no
// Ctrl-Z stand before s, and no CR but directly before an LF.  Then the
// lines read before s are the lines of the bytes before s, each without
// the CR before its LF and cut into pieces of kMapLineLimit characters (a
// read never goes past an LF), and the next read starts at s.
//
// The rule accepts a line only where its newsgroup text, from some offset
// c on, equals the newsgroup for n = size() bytes ignoring case.  For a
// newsgroup that holds no CR, LF or Ctrl-Z, those n bytes hold none
// either, and with no Ctrl-Z and no stray CR before c they stand in the
// bytes as read: c is a candidate, an offset where the bytes equal the
// newsgroup.  The filter on the first, the last and the probe byte with
// the case bit set passes over no candidate.  The scan looks at every
// candidate in order, and at every CR and Ctrl-Z before it first.  For a
// candidate c in the line that starts at s (after the last LF before c):
//
// - When c + n - s <= kMapLineLimit, the first read of the line holds the
//   bytes [s, c + n), and the rule decides on them as on that read: it
//   looks at the bytes up to the first blank and at n bytes from the start
//   of the newsgroup text, and on [s, c + n) those lie within the view
//   wherever it accepts.  Where the read is accepted at a later start, the
//   view is not, and that start is a later candidate of the same line,
//   looked at in its turn.
// - Otherwise c may lie in a later piece of a long line: the lines from s
//   on are read one by one.
//
// Lines without a candidate are never accepted.  So the first candidate
// the rule accepts gives the first line the rule accepts, and the scan
// hands the rest over to the line-by-line reading, at the start of a line,
// wherever it cannot be sure:
//
// - at a CR that is not directly before an LF, from the start of its line
//   (text mode drops it, so it may hide a name from a search of the bytes
//   or move a blank);
// - at a Ctrl-Z, from the start of its line, which ends there;
// - at a candidate in a line longer than one read, from the start of that
//   line;
// - at the end of the bytes, from the start of their last line (after the
//   last LF): it may go on in the next read, and a candidate may straddle
//   the end.  The bytes of a map bigger than one read are thus the first
//   read's, and an entry found there is the first whatever follows;
// - for an empty newsgroup (every line with a blank serves it) or one that
//   holds a CR, an LF or a Ctrl-Z, from the start.
//
// Nothing else needs the line-by-line reading: a NUL counts the same in
// the bytes as read as in a line (the rule ends the line's text there, and
// lines are cut at LFs only), and a ';' likewise.
namespace {

MapScan hand_over(std::size_t at) {
  MapScan scan;
  scan.resume = at;
  return scan;
}

// The start of the line that holds the byte at `at`.
std::size_t line_start(const char* d, std::size_t at) {
  while (at > 0 && d[at - 1] != kLf) --at;
  return at;
}

// Looks at the candidate at `at`; true when that decides the scan.
bool look_at(const char* d, std::size_t at, const WantedGroup& group, MapScan& scan) {
  if (!group.equals_at(d + at)) return false;
  const std::size_t s = line_start(d, at);
  const std::size_t end = at + group.size();
  if (end - s > kMapLineLimit) {
    scan = hand_over(s);
    return true;
  }
  std::string_view subtype;
  if (!entry_matches(std::string_view(d + s, end - s), group, subtype)) return false;
  scan.found = true;
  scan.subtype = subtype;
  return true;
}

bool scannable(std::string_view name) {
  for (char c : name) {
    if (c == kCr || c == kLf || c == kCtrlZ) return false;
  }
  return !name.empty();
}

// The stops and candidates of one block of offsets from `base` on, bit i
// for base + i, looked at in the order of their offsets; true when that
// decides the scan.
bool take_events(const char* d, std::size_t base, unsigned events, unsigned stops, const WantedGroup& group,
                 MapScan& scan) {
  for (; events != 0; events &= events - 1) {
    const unsigned bit = static_cast<unsigned>(std::countr_zero(events));
    if ((stops >> bit & 1U) != 0) {
      scan = hand_over(line_start(d, base + bit));
      return true;
    }
    if (look_at(d, base + bit, group, scan)) return true;
  }
  return false;
}

// The searches of a block of offsets at a time, from `at` on for as long as
// their loads stay within the bytes: a stop wherever a CR is not followed
// by an LF and at a Ctrl-Z, a candidate wherever the first, the last and
// the probe byte pass the filter.  True when that decides the scan; else
// `at` is the first offset not looked at.
#if defined(__SSE2__)
bool scan_16(const char* d, std::size_t size, const WantedGroup& group, std::size_t& at, MapScan& scan) {
  const std::size_t n = group.size();
  const std::size_t k = group.probe();
  const std::size_t reach = n + 15 > 17 ? n + 15 : 17;  // bytes the loads take from the block's start
  const __m128i case_bit = _mm_set1_epi8(kCaseBit);
  const __m128i cr = _mm_set1_epi8(kCr);
  const __m128i lf = _mm_set1_epi8(kLf);
  const __m128i ctrl_z = _mm_set1_epi8(kCtrlZ);
  const __m128i want_first = _mm_set1_epi8(static_cast<char>(group.name().front() | kCaseBit));
  const __m128i want_last = _mm_set1_epi8(static_cast<char>(group.name().back() | kCaseBit));
  const __m128i want_probe = _mm_set1_epi8(static_cast<char>(group.name()[k] | kCaseBit));
  std::size_t i = at;
  for (; i + reach <= size; i += 16) {
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i + 1));
    const __m128i tail = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i + n - 1));
    const __m128i inner = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i + k));
    const __m128i stops = _mm_or_si128(_mm_andnot_si128(_mm_cmpeq_epi8(next, lf), _mm_cmpeq_epi8(here, cr)),
                                       _mm_cmpeq_epi8(here, ctrl_z));
    const __m128i ends = _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(here, case_bit), want_first),
                                       _mm_cmpeq_epi8(_mm_or_si128(tail, case_bit), want_last));
    const __m128i candidates = _mm_and_si128(ends, _mm_cmpeq_epi8(_mm_or_si128(inner, case_bit), want_probe));
    const unsigned events = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(stops, candidates)));
    if (events != 0 &&
        take_events(d, i, events, static_cast<unsigned>(_mm_movemask_epi8(stops)), group, scan)) {
      return true;
    }
  }
  at = i;
  return false;
}
#endif

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TOLVAN_SCAN_32 1
// The same, 32 offsets at a time, where the processor has AVX2.
__attribute__((target("avx2"))) bool scan_32(const char* d, std::size_t size, const WantedGroup& group,
                                             std::size_t& at, MapScan& scan) {
  const std::size_t n = group.size();
  const std::size_t k = group.probe();
  const std::size_t reach = n + 31 > 33 ? n + 31 : 33;
  const __m256i case_bit = _mm256_set1_epi8(kCaseBit);
  const __m256i cr = _mm256_set1_epi8(kCr);
  const __m256i lf = _mm256_set1_epi8(kLf);
  const __m256i ctrl_z = _mm256_set1_epi8(kCtrlZ);
  const __m256i want_first = _mm256_set1_epi8(static_cast<char>(group.name().front() | kCaseBit));
  const __m256i want_last = _mm256_set1_epi8(static_cast<char>(group.name().back() | kCaseBit));
  const __m256i want_probe = _mm256_set1_epi8(static_cast<char>(group.name()[k] | kCaseBit));
  std::size_t i = at;
  for (; i + reach <= size; i += 32) {
    const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
    const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i + 1));
    const __m256i tail = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i + n - 1));
    const __m256i inner = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i + k));
    const __m256i stops =
        _mm256_or_si256(_mm256_andnot_si256(_mm256_cmpeq_epi8(next, lf), _mm256_cmpeq_epi8(here, cr)),
                        _mm256_cmpeq_epi8(here, ctrl_z));
    const __m256i ends = _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_or_si256(here, case_bit), want_first),
                                          _mm256_cmpeq_epi8(_mm256_or_si256(tail, case_bit), want_last));
    const __m256i candidates =
        _mm256_and_si256(ends, _mm256_cmpeq_epi8(_mm256_or_si256(inner, case_bit), want_probe));
    const unsigned events = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_or_si256(stops, candidates)));
    if (events != 0 &&
        take_events(d, i, events, static_cast<unsigned>(_mm256_movemask_epi8(stops)), group, scan)) {
      return true;
    }
  }
  at = i;
  return false;
}
#endif

}  // namespace

MapScan scan_map(std::string_view bytes, const WantedGroup& group, ScanWidth width) {
  if (!scannable(group.name())) return hand_over(0);
  const char* d = bytes.data();
  const std::size_t size = bytes.size();
  const std::size_t n = group.size();
  MapScan scan;
  std::size_t i = 0;
#if defined(TOLVAN_SCAN_32)
  static const bool has_avx2 = __builtin_cpu_supports("avx2");
  if (width == ScanWidth::kWidest && has_avx2 && scan_32(d, size, group, i, scan)) return scan;
#endif
#if defined(__SSE2__)
  if (width != ScanWidth::kBytes && scan_16(d, size, group, i, scan)) return scan;
#endif
  // The rest a byte at a time.
  const char first = static_cast<char>(group.name().front() | kCaseBit);
  const char last = static_cast<char>(group.name().back() | kCaseBit);
  for (; i < size; ++i) {
    // The last byte's CR is left to the line-by-line reading with its line.
    if ((d[i] == kCr && i + 1 < size && d[i + 1] != kLf) || d[i] == kCtrlZ)
      return hand_over(line_start(d, i));
    if (i + n <= size && (d[i] | kCaseBit) == first && (d[i + n - 1] | kCaseBit) == last &&
        look_at(d, i, group, scan)) {
      return scan;
    }
  }
  return hand_over(line_start(d, size));
}

}  // namespace tolvan
