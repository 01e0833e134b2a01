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
// for the current directory).  There are two ways to find it, which give
// the same answer: one reading of the whole directory, or an lstat of each
// spelling of the component that differs from it only in the case of its
// letters (2^k for k letters).  A component of a few letters is looked up
// by its spellings unless `plain`; anything else by the reading.
Entry find_entry(FileCalls& calls, const std::string& host_dir, const std::string& component, bool plain);

// The two ways, on their own (tests compare them).
//
// By one reading of the directory.  A directory that cannot be read holds
// no match.
Entry entry_by_reading(FileCalls& calls, const std::string& host_dir, const std::string& component);
// By an lstat of each spelling, the exact one first, then the others in
// byte order.  False when an lstat fails otherwise than by finding nothing
// (no search permission, say): then only a reading can tell.
bool entry_by_spellings(FileCalls& calls, const std::string& host_dir, const std::string& component,
                        Entry& entry);

}  // namespace dos
