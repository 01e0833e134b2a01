// Directory search by wildcard pattern (findfirst, findnext).
//
// The pattern's directory part is resolved as any DOS-style name; its last
// component may hold '*' (any run of characters) and '?' (one character),
// matched ignoring the case of ASCII letters.  Only ordinary files are taken:
// directories, hidden names (those beginning with '.') and names holding a
// backslash (which a full name built from them would read as directories)
// are passed over.
// Names come in byte order as the directory held them when the search
// began; one that is gone by its turn is passed over.  A directory that
// does not exist yields nothing; one that exists but cannot be read yields
// nothing and says so (failed).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_name.h"

namespace dos {

class DirSearch {
 public:
  // Searches through `names` (whose calls list the directory).
  DirSearch(NameResolver& names, std::string_view pattern);

  // The next matching name (the entry's own name, without directory);
  // false when there is none left.
  bool next(std::string& name);
  // The same, names holding a backslash included, for a caller that says
  // why it passes them over.
  bool next_any(std::string& name);

  // The directory exists but could not be read.
  bool failed() const { return failed_; }

 private:
  FileCalls& calls_;
  std::string dir_;  // host directory, ending in '/' or empty
  std::vector<std::string> names_;
  std::size_t at_ = 0;
  bool failed_ = false;
};

// The wildcard rule of the search, on its own.
bool wildcard_match(std::string_view pattern, std::string_view name);

}  // namespace dos
