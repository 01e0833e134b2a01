// A NEWS.LST lookup as a test sees it: the subtype it gave and what it
// printed, taken by the lookup the run makes (with the run's memo) and by
// the plain reading of the map line by line, to be held equal.
#pragma once

#include <ostream>
#include <string>

#include "tests/support/failing_calls.h"
#include "tests/support/test_support.h"
#include "tolvan/newsgroup_map.h"

namespace test_support {

struct Lookup {
  std::string subtype;
  std::string out;
  bool operator==(const Lookup&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Lookup& l) {
  return os << "subtype \"" << l.subtype << "\", printed \"" << l.out << "\"";
}

// The lookup of `group` in the map in directory `path` (with its separator).
inline Lookup lookup(const std::string& path, const std::string& group, tolvan::MapMemo& memo) {
  Lookup l;
  l.out = printed([&] { l.subtype = tolvan::find_subtype(test_support::plain_names(), path, group, memo); });
  return l;
}

// The same read line by line all the way.
inline Lookup lookup_by_lines(const std::string& path, const std::string& group) {
  Lookup l;
  l.out =
      printed([&] { l.subtype = tolvan::find_subtype_by_lines(test_support::plain_names(), path, group); });
  return l;
}

}  // namespace test_support
