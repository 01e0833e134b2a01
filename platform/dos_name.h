// DOS-style file names on a POSIX file system.
//
// Names are built the DOS way ("%sP28.NET" with a directory that may be
// upper-cased or written with backslashes) and resolved here: both slashes
// separate directories, and each component names the entry of that exact
// spelling, or else the first entry (in byte order) equal to it ignoring the
// case of ASCII letters.  A component that matches nothing keeps its
// spelling, so a new file is created under the name as built.
#pragma once

#include <string>
#include <string_view>

namespace dos {

// The host path for a DOS-style name.  Existing directories are remembered
// for the rest of the run; files and names that did not resolve never are.
std::string resolve(std::string_view name);

// Forgets every remembered directory (for tests that rebuild trees).
void forget_resolved_directories();

// The name with every backslash turned into a forward slash.
std::string with_slashes(std::string_view name);

}  // namespace dos
