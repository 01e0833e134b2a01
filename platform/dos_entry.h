// The entry of one directory that one component of a DOS-style name names:
// the entry of that exact spelling, else the first entry in byte order
// equal to it ignoring the case of ASCII letters, else none.
//
// There are two ways to find it, which give the same answer: one reading
// of the whole directory, or an lstat of each spelling of the component
// that differs from it only in the case of its letters.  A reading costs in
// proportion to the directory's size, the spellings in proportion to 2^k
// for k letters, so `find_entry` takes the cheaper one, judged by how many
// entries the directory held when it was last read.
#pragma once

#include <cstddef>
#include <string>

namespace dos {

struct Entry {
  std::string name;        // the entry's name; the component itself when none matched
  bool found = false;      // an entry matched
  bool directory = false;  // it is a directory (a symbolic link counts as what it points to)
};

// The entry that `component` names in `host_dir` (ending in '/', or empty
// for the current directory), by whichever way costs less.
Entry find_entry(const std::string& host_dir, const std::string& component);

// The two ways, on their own (find_entry uses them; tests compare them).
//
// By one reading of the directory.  A directory that cannot be read holds
// no match.  `entries` (when given) is set to the number of entries read
// when the reading went through to the end, and left alone otherwise.
Entry entry_by_reading(const std::string& host_dir, const std::string& component,
                       std::size_t* entries = nullptr);
// By an lstat of each spelling, the exact one first, then the others in
// byte order.  False when an lstat fails otherwise than by finding nothing
// (no search permission, say): then only a reading can tell.
bool entry_by_spellings(const std::string& host_dir, const std::string& component, Entry& entry);

// The number of spellings of `component` that differ only in the case of
// ASCII letters: 2^k for k letters (saturating at the largest size_t).
std::size_t spelling_count(const std::string& component);

// Forgets how many entries each directory held (for tests).
void forget_entry_counts();

}  // namespace dos
