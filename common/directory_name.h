// Directories as the programs write them in front of a file name ("%sP28.NET"):
// two rules for adding the separator that a full name needs, each kept for
// the names it builds.
#pragma once

#include <string>
#include <string_view>

namespace drell {

// `dir` with `separator` added unless it is empty (the current directory)
// or already ends in '/' or '\': the GATEWAY directories (with a backslash),
// and directories given on a command line.
std::string with_separator(std::string_view dir, char separator);

// The temporary directory as a prefix of the article files' names: a
// backslash is added unless it is empty or already ends in '/', '\' or ':'
// (a drive such as "C:" names its current directory as it stands).
std::string directory_prefix(std::string_view dir);

}  // namespace drell
