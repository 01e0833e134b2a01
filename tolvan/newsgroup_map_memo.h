// The searches of NEWS.LST that a run has worked out, by newsgroup.  A run
// looks up the same few hundred newsgroups thousands of times in a map that
// does not change between lookups, so most lookups read exactly the bytes
// the lookup before read; the search of those bytes for a newsgroup needs
// working out once.  The map is still read afresh by every lookup: the
// memo answers only while the bytes it is given are the bytes its answers
// were worked out from, and forgets them all when they differ.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "tolvan/newsgroup_map_scan.h"

namespace tolvan {

class MapMemo {
 public:
  // Past this many newsgroups the memo forgets them all and starts again,
  // so that a feed of ever new names cannot grow it without end.
  static constexpr std::size_t kMaxNames = 4096;

  // A memo that remembers nothing (`bypassed`): every lookup searched
  // afresh, the plain way the memo is held to.
  explicit MapMemo(bool bypassed = false) : bypassed_(bypassed) {}

  // What scan_map(bytes, WantedGroup(newsgroup)) gives, its subtype valid
  // while `bytes` are and until the next call.  The newsgroup is taken
  // exactly as given: the same name in another letter case is another one.
  MapScan scan(std::string_view bytes, std::string_view newsgroup);

 private:
  struct Answer {
    bool found;
    std::string subtype;
    std::size_t resume;
  };
  // Finds a std::string key by a string_view without making a string.
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };

  bool bypassed_;
  std::string bytes_;  // the bytes the answers were worked out from
  std::unordered_map<std::string, Answer, Hash, std::equal_to<>> answers_;
};

}  // namespace tolvan
