// The two halves of a NEWS.LST lookup: the rule that one map line is held
// to, and a search of the map's bytes as read that finds the first line the
// rule accepts without taking the map apart line by line.
#pragma once

#include <cstddef>
#include <string_view>

namespace tolvan {

// The newsgroup of a lookup.
class WantedGroup {
 public:
  explicit WantedGroup(std::string_view name) : name_(name) {}
  std::string_view name() const { return name_; }
  // The size() bytes at `text` equal the name, letters compared without
  // regard to case (a-z equal A-Z), every other byte as it is.
  bool equals_at(const char* text) const;
  std::size_t size() const { return name_.size(); }

 private:
  std::string_view name_;
};

// The rule for one map line as read (a C text: it ends at a NUL): the line
// serves the newsgroup when its newsgroup text, which starts at the first
// word after the first blank, begins with the newsgroup.  Gives the line's
// subtype, the text before that blank; a ';' before the newsgroup's end
// ends the line, so such a line does not serve.
bool entry_matches(std::string_view line, const WantedGroup& group, std::string_view& subtype);

// What a search of the map's bytes decided.
struct MapScan {
  // True: the first line the rule accepts is found, with this subtype
  // (a view into the bytes searched).
  bool found = false;
  std::string_view subtype;
  // False: no line before this offset is accepted; the lines from here on
  // (a line starts here) are to be read one by one.
  std::size_t resume = 0;
};

// Searches `bytes`, the start of a map as read from the file (CR bytes
// kept, a Ctrl-Z still to end it), a byte at a time, for the first line
// that serves the newsgroup.
MapScan scan_map(std::string_view bytes, const WantedGroup& group);

}  // namespace tolvan
