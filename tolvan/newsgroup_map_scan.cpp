#include "tolvan/newsgroup_map_scan.h"

#include <array>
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
constexpr std::array<std::uint8_t, 256> kRarity = [] {
  std::array<std::uint8_t, 256> rarity{};
  for (char c = 'a'; c <= 'z'; ++c) {
    const std::uint8_t r = std::string_view("bfgjkqvwxyz").find(c) != std::string_view::npos ? 1 : 2;
    rarity[static_cast<unsigned char>(c)] = rarity[static_cast<unsigned char>(ascii::upper(c))] = r;
  }
  rarity['.'] = rarity['-'] = 3;
  return rarity;
}();

// The n bytes at `text`, equal to the name's with the case bit set, equal
// them ignoring the case of letters: where a byte differs, both are letters.
bool same_letters(const char* text, const char* name, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    if (text[i] != name[i] && ascii::upper(text[i]) != ascii::upper(name[i])) return false;
  }
  return true;
}

// A byte of `c` in the word.
bool holds_byte(std::uint64_t word, char c) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  const std::uint64_t x = word ^ (kOnes * static_cast<unsigned char>(c));
  return ((x - kOnes) & ~x & (kOnes << 7)) != 0;
}

// The starts of the eight-byte words that cover a name of n >= 8 bytes,
// from its end: n - 8, n - 16, ..., and 0 last (overlapping the word after
// it where n is no multiple of eight).
std::size_t word_before(std::size_t i) { return i > 8 ? i - 8 : 0; }

// A ';' or a NUL among the n bytes at `text`.
bool ends_within(const char* text, std::size_t n) {
  if (n < 8) {
    for (std::size_t i = 0; i < n; ++i) {
      if (text[i] == ';' || text[i] == '\0') return true;
    }
    return false;
  }
  for (std::size_t i = n - 8;; i = word_before(i)) {
    const std::uint64_t w = word_at(text + i);
    if (holds_byte(w, ';') || holds_byte(w, '\0')) return true;
    if (i == 0) return false;
  }
}

}  // namespace

// The probes are the last bytes of the lowest rarities; looked for from
// the end, two bytes of rarity 0 end the search.
WantedGroup::WantedGroup(std::string_view name) : name_(name) {
  const std::size_t n = name.size();
  if (n > 0) second_probe_ = n - 1;
  int best = 4;
  int second = 4;
  for (std::size_t i = n < 3 ? 0 : n - 2; i >= 1 && second > 0; --i) {
    const int r = kRarity[static_cast<unsigned char>(name[i])];
    if (r < best) {
      if (best < 4) {
        second = best;
        second_probe_ = probe_;
      }
      best = r;
      probe_ = i;
    } else if (r < second) {
      second = r;
      second_probe_ = i;
    }
  }
  if (n >= 8) tail_ = word_at(name.data() + n - 8) | kCaseBits;
}

bool WantedGroup::equals_at(const char* text) const {
  const char* name = name_.data();
  const std::size_t n = name_.size();
  if (n < 8) {
    for (std::size_t i = 0; i < n; ++i) {
      if ((text[i] | kCaseBit) != (name[i] | kCaseBit)) return false;
    }
    return same_letters(text, name, n);
  }
  // Most texts differ from the name with the case bit set in every byte;
  // eight bytes at a time tell them apart cheaply.  The texts that reach
  // this share the name's last byte and mostly its beginning (a hierarchy),
  // so the words are compared from the end.
  for (std::size_t i = n - 8;; i = word_before(i)) {
    if ((word_at(text + i) | kCaseBits) != (word_at(name + i) | kCaseBits)) return false;
    if (i == 0) break;
  }
  for (std::size_t i = n - 8;; i = word_before(i)) {
    if (word_at(text + i) != word_at(name + i) && !same_letters(text + i, name + i, 8)) return false;
    if (i == 0) break;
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
  if (ends_within(text, n)) return false;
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
// newsgroup.  Bytes that are equal ignoring case are equal with the case
// bit set, and a byte that is no letter is equal only to itself; so a
// filter that tests some of the n bytes that way (the first, the last, the
// probes, the last eight together) passes over no candidate; it may let
// others through, which the rule then rejects.  A
// stop is a CR not directly before an LF, or a Ctrl-Z; a search may flag
// more offsets than the stops and tell them apart one by one, but flags
// every stop.  The scan looks at every candidate in order, and at every
// stop before it first.  For a candidate c in the line that starts at s
// (after the last LF before c):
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
// - at a stop, a CR that is not directly before an LF, from the start of
//   its line (text mode drops it, so it may hide a name from a search of
//   the bytes or move a blank);
// - at a stop, a Ctrl-Z, from the start of its line, which ends there;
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
//
// What a found entry depends on (decided_by).  Whatever the width, the scan
// decides as if it looked at every offset in turn: at a stop it hands over,
// at a candidate it asks look_at, anywhere else it goes on.  The widths
// only flag more offsets at a time (every stop and every candidate among
// them, the rest told apart by the same tests), and the size of the bytes
// and their first line only choose which width, and which stop test, takes
// which offset.  Let the entry be found at the candidate c, in the line
// that starts at s.  At an offset o before c the scan reads the bytes at o
// and o + 1 (a stop) and, at a candidate, [start of its line, o + n) (look_at);
// at c, which is no stop (the newsgroup holds no CR or Ctrl-Z), [s, c + n).
// All of them lie before c + n, and the bounds of every search (the loads
// of a block within the bytes, o + n and o + 1 within them a byte at a
// time) hold for every o up to c in any bytes at least c + n long.  So
// any such bytes that begin with the same c + n bytes are scanned alike up
// to c, and give the same entry there: the same subtype at the same
// offset.  A scan that hands over makes no such claim: it depends on
// every byte and on their number.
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

// The last eight bytes of the text at `at` pass the name's with the case
// bit set: a test of the bytes that most often tell a text that passed the
// filter from the name, before equals_at.
bool tail_passes(const char* d, std::size_t at, const WantedGroup& group) {
  const std::size_t n = group.size();
  return n < 8 || (word_at(d + at + n - 8) | kCaseBits) == group.tail();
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
  scan.decided_by = end;
  return true;
}

bool scannable(std::string_view name) {
  const std::size_t n = name.size();
  if (n < 8) {
    for (char c : name) {
      if (c == kCr || c == kLf || c == kCtrlZ) return false;
    }
    return n > 0;
  }
  for (std::size_t i = n - 8;; i = word_before(i)) {
    const std::uint64_t w = word_at(name.data() + i);
    if (holds_byte(w, kCr) || holds_byte(w, kLf) || holds_byte(w, kCtrlZ)) return false;
    if (i == 0) return true;
  }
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
#define TOLVAN_SCAN_64 1
// The bytes that the wide search flags as possible stops, with the byte
// after each: v = here - 1 where the next byte is an LF, else here.  A CR
// not followed by an LF gives 0x0D, a Ctrl-Z gives 0x19 or 0x1A; so every
// stop is flagged.  Other bytes flagged (0x0E, 0x1B before an LF, 0x19
// before anything else) are told apart when the flag is looked at.  The
// three values differ in their low four bits, so one table lookup by those
// bits and one comparison tell them: the table holds each value at its low
// bits and 0x80, which no value below 0x80 equals, everywhere else (a value
// from 0x80 up looks up 0, which it does not equal either).
constexpr char kStopTable[16] = {'\x80', '\x80', '\x80', '\x80', '\x80', '\x80', '\x80', '\x80',
                                 '\x80', '\x19', '\x1a', '\x80', '\x80', '\x0d', '\x80', '\x80'};
// For a map whose lines end in an LF alone, where a CR is rare: every CR
// and every Ctrl-Z flagged (each stop is one of them), by the same table
// lookup of the byte itself, in half the steps.
constexpr char kCrCtrlZTable[16] = {'\x80', '\x80', '\x80', '\x80', '\x80', '\x80', '\x80', '\x80',
                                    '\x80', '\x80', '\x1a', '\x80', '\x80', '\x0d', '\x80', '\x80'};

// The map's first line ends in CR LF (or no LF comes soon): its other lines
// likely do too.  Either answer leaves the search exact; it only chooses
// the stop test that flags fewer bytes that are no stops.
bool crlf_map(const char* d, std::size_t size) {
  const void* lf = std::memchr(d, kLf, size < 256 ? size : 256);
  return lf == nullptr || (lf != d && static_cast<const char*>(lf)[-1] == kCr);
}

// A stop at `at`, whose next byte lies within the bytes.
bool stop_at(const char* d, std::size_t at) { return d[at] == kCtrlZ || (d[at] == kCr && d[at + 1] != kLf); }

// The flags of one 64-offset block from `base` on, bit i for base + i, in
// the order of their offsets: a true stop hands over from the start of its
// line; an offset whose first byte and last eight pass the filter too is
// a candidate.
// True when that decides the scan.
__attribute__((always_inline)) inline bool take_flags(const char* d, std::size_t base, std::uint64_t flags,
                                                      const WantedGroup& group, MapScan& scan) {
  const char first = static_cast<char>(group.name().front() | kCaseBit);
  for (; flags != 0; flags &= flags - 1) {
    const std::size_t at = base + static_cast<std::size_t>(std::countr_zero(flags));
    if (stop_at(d, at)) {
      scan = hand_over(line_start(d, at));
      return true;
    }
    if ((d[at] | kCaseBit) == first && tail_passes(d, at, group) && look_at(d, at, group, scan)) return true;
  }
  return false;
}

// A letter, whose capital or small form a filter lets through too.
bool is_letter(char c) { return static_cast<unsigned char>((c | kCaseBit) - 'a') < 26; }

// One half of a block: the flags of 32 offsets from `p` on.  Of the
// filter's bytes it tests the two probes only (the first and the last
// eight are tested with each flag): of the pairs tried these let through
// the fewest offsets on the maps tried, the bench's included, and the test
// of a third here cost more than the flags it saved.  Where neither probe
// is a letter (digits, mostly) they are compared as they are (kFold false).
// kCrLf: the stop test of kStopTable, else of kCrCtrlZTable.
template <bool kFold, bool kCrLf>
__attribute__((target("avx2"), always_inline)) inline __m256i flags_32(const char* p, std::size_t k,
                                                                       std::size_t k2, __m256i lf,
                                                                       __m256i stop_table, __m256i case_bit,
                                                                       __m256i want, __m256i want2) {
  __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  if constexpr (kCrLf) {
    v = _mm256_add_epi8(v,
                        _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 1)), lf));
  }
  const __m256i stops = _mm256_cmpeq_epi8(_mm256_shuffle_epi8(stop_table, v), v);
  __m256i inner = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + k));
  __m256i inner2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + k2));
  if constexpr (kFold) {
    inner = _mm256_or_si256(inner, case_bit);
    inner2 = _mm256_or_si256(inner2, case_bit);
  }
  const __m256i candidates =
      _mm256_and_si256(_mm256_cmpeq_epi8(inner, want), _mm256_cmpeq_epi8(inner2, want2));
  return _mm256_or_si256(stops, candidates);
}

// The search of scan_16, 64 offsets at a time, where the processor has
// AVX2: its flags are the stops and the candidates of the filter with more
// besides, which take_flags tells apart.  A block without a flag (most of
// them) costs one test.
template <bool kFold, bool kCrLf>
__attribute__((target("avx2"))) bool scan_64(const char* d, std::size_t size, const WantedGroup& group,
                                             std::size_t& at, MapScan& scan) {
  const std::size_t n = group.size();
  const std::size_t k = group.probe();
  const std::size_t k2 = group.second_probe();
  // Bytes the loads take from the block's start, and take_flags from a
  // flag's offset (up to the name's end).
  const std::size_t reach = n + 63 > 65 ? n + 63 : 65;
  const __m256i lf = _mm256_set1_epi8(kLf);
  const __m256i stop_table = _mm256_broadcastsi128_si256(
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(kCrLf ? kStopTable : kCrCtrlZTable)));
  const __m256i case_bit = _mm256_set1_epi8(kCaseBit);
  const char fold = kFold ? kCaseBit : 0;
  const __m256i want = _mm256_set1_epi8(static_cast<char>(group.name()[k] | fold));
  const __m256i want2 = _mm256_set1_epi8(static_cast<char>(group.name()[k2] | fold));
  std::size_t i = at;
  if (size >= reach) {
    for (const std::size_t last = size - reach; i <= last; i += 64) {
      const __m256i low = flags_32<kFold, kCrLf>(d + i, k, k2, lf, stop_table, case_bit, want, want2);
      const __m256i high = flags_32<kFold, kCrLf>(d + i + 32, k, k2, lf, stop_table, case_bit, want, want2);
      if (_mm256_testz_si256(_mm256_or_si256(low, high), _mm256_or_si256(low, high)) != 0) continue;
      const std::uint64_t flags =
          static_cast<std::uint32_t>(_mm256_movemask_epi8(low)) |
          static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(high))) << 32;
      if (take_flags(d, i, flags, group, scan)) return true;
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
#if defined(TOLVAN_SCAN_64)
  static const bool has_avx2 = __builtin_cpu_supports("avx2");
  // Bytes shorter than one block and its loads are left to the narrower
  // searches.
  if (width == ScanWidth::kWidest && has_avx2 && size > 64) {
    const bool fold = is_letter(group.name()[group.probe()]) || is_letter(group.name()[group.second_probe()]);
    const bool crlf = crlf_map(d, size);
    if (fold ? (crlf ? scan_64<true, true>(d, size, group, i, scan)
                     : scan_64<true, false>(d, size, group, i, scan))
             : (crlf ? scan_64<false, true>(d, size, group, i, scan)
                     : scan_64<false, false>(d, size, group, i, scan)))
      return scan;
  }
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
