#include "tolvan/newsgroup_map_scan.h"

#include "platform/ascii.h"
#include "tolvan/newsgroup_map.h"

namespace tolvan {

namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr char kCtrlZ = '\x1a';
// Bit 5 of a byte: the only bit in which a lower-case letter differs from
// its capital.
constexpr char kCaseBit = 0x20;

// A ';' or a NUL among the n bytes at `text`.
bool ends_within(const char* text, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    if (text[i] == ';' || text[i] == '\0') return true;
  }
  return false;
}

}  // namespace

bool WantedGroup::equals_at(const char* text) const {
  for (std::size_t i = 0; i < name_.size(); ++i) {
    if (text[i] != name_[i] && ascii::upper(text[i]) != ascii::upper(name_[i])) return false;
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

// Why the search decides as reading the map line by line does.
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
// newsgroup.  A stop is a CR not directly before an LF, or a Ctrl-Z.  The
// search looks at every offset in order: at a stop it hands over, at a
// candidate it looks at the line.  For a candidate c in the line that
// starts at s (after the last LF before c):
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
// the rule accepts gives the first line the rule accepts, and the search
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

// Looks at the offset `at`, which has the newsgroup's size of bytes after
// it; true when that decides the search.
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

bool searchable(std::string_view name) {
  for (char c : name) {
    if (c == kCr || c == kLf || c == kCtrlZ) return false;
  }
  return !name.empty();
}

}  // namespace

MapScan scan_map(std::string_view bytes, const WantedGroup& group) {
  if (!searchable(group.name())) return hand_over(0);
  const char* d = bytes.data();
  const std::size_t size = bytes.size();
  const std::size_t n = group.size();
  // Bytes equal ignoring the case of letters are equal with the case bit
  // set: the first and the last byte tested that way pass over no
  // candidate, and let few others through to look_at.
  const char first = static_cast<char>(group.name().front() | kCaseBit);
  const char last = static_cast<char>(group.name().back() | kCaseBit);
  MapScan scan;
  for (std::size_t i = 0; i < size; ++i) {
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
