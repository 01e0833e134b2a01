// The entry of one directory that one component of a DOS-style name names:
// the entry of that exact spelling, else the first entry in byte order
// equal to it ignoring the case of ASCII letters, else none.
#pragma once

#include <string>

#include "platform/file_calls.h"

namespace dos {

struct Entry {
  std::string name;        // the entry's name; the component itself when none matched
  bool found = false;      // an entry matched
  bool directory = false;  // it is a directory (a symbolic link counts as what it points to)
};

// The entry that `component` names in `host_dir` (ending in '/', or empty
// for the current directory), by one reading of the directory.  A
// directory that cannot be read holds no match.
Entry find_entry(FileCalls& calls, const std::string& host_dir, const std::string& component);

}  // namespace dos
