// The two halves of a NEWS.LST lookup: the rule that one map line is held
// to, and a scan of the map's bytes as read that finds the first line the
// rule accepts without taking the map apart line by line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tolvan {

// The newsgroup of a lookup.
class WantedGroup {
 public:
  explicit WantedGroup(std::string_view name);
  std::string_view name() const { return name_; }
  // The size() bytes at `text` equal the name, letters compared without
  // regard to case (a-z equal A-Z), every other byte as it is.
  bool equals_at(const char* text) const;
  std::size_t size() const { return name_.size(); }
  // A byte of the name besides its first and last that few map lines hold
  // at that place (the later of the rarest kind: a digit, or a letter seen
  // less often), for a search to test first; 0 when the name has none.
  std::size_t probe() const { return probe_; }
  // A second byte to test with the probe: the rarest other byte besides
  // the first and last (again the later), else the last byte.
  std::size_t second_probe() const { return second_probe_; }
  // The last eight bytes of the name with the case bit set, as one word in
  // the machine's order (0 for a name shorter than eight).
  std::uint64_t tail() const { return tail_; }

 private:
  std::string_view name_;
  std::size_t probe_ = 0;
  std::size_t second_probe_ = 0;
  std::uint64_t tail_ = 0;
};

// The rule for one map line as read (a C text: it ends at a NUL): the line
// serves the newsgroup when its newsgroup text, which starts at the first
// word after the first blank, begins with the newsgroup.  Gives the line's
// subtype, the text before that blank; a ';' before the newsgroup's end
// ends the line, so such a line does not serve.
bool entry_matches(std::string_view line, const WantedGroup& group, std::string_view& subtype);

// What a scan of the map's bytes decided.
struct MapScan {
  // True: the first line the rule accepts is found, with this subtype
  // (a view into the bytes scanned).
  bool found = false;
  std::string_view subtype;
  // False: no line before this offset is accepted; the lines from here on
  // (a line starts here) are to be read one by one.
  std::size_t resume = 0;
  // True: the scan decided on the bytes before this offset alone (the end
  // of the newsgroup in the line found); any bytes that begin with them
  // give the same scan.
  std::size_t decided_by = 0;
};

// How many offsets the scan looks at a time: as many as the processor
// allows, or fewer (the tests hold every width to the same result).
enum class ScanWidth { kWidest, k16, kBytes };

// Scans `bytes`, the start of a map as read from the file (CR bytes kept,
// a Ctrl-Z still to end it), for the first line that serves the newsgroup.
MapScan scan_map(std::string_view bytes, const WantedGroup& group, ScanWidth width = ScanWidth::kWidest);

}  // namespace tolvan
