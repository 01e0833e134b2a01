// The NEWS.LST lookup.  The input's first line is the newsgroup, the rest
// is written as NEWS.LST in a private program directory.
//
// Checked: the subtype is "NONE" or a text of at most 7 characters that
// stands in the map (read as text) before a blank, and holds no NUL, CR, LF, blank or ';'.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/fatal.h"
#include "fuzz/fuzz_support.h"
#include "tolvan/newsgroup_map.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::quiet_stdout();
  const std::string& path = fuzz::private_dir();
  std::string_view newsgroup, map;
  fuzz::split_first_line(fuzz::as_text(data, size), newsgroup, map);
  fuzz::write_whole(path + "NEWS.LST", map);

  static tolvan::MapMemo memo;  // kept from input to input, as a run keeps it
  std::string subtype;
  try {
    subtype = tolvan::find_subtype(fuzz::names(), path, newsgroup, memo);
  } catch (const drell::FatalError&) {
    fuzz::check(false, "the lookup stopped on a readable map");
  }
  if (subtype == "NONE") return 0;
  fuzz::check(subtype.size() <= tolvan::kSubtypeWidth, "a subtype longer than 7 characters");
  fuzz::check(fuzz::one_line_text(subtype) && fuzz::free_of(subtype, " ;"), "a subtype holds a delimiter");
  std::string text(map);  // the map as read: without its CR bytes
  std::erase(text, '\r');
  fuzz::check(text.find(subtype + " ") != std::string::npos, "a subtype that the map does not hold");
  return 0;
}
