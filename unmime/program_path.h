// The program unmime runs, and the BBS directory it is in.
#pragma once

#include <optional>
#include <string>

#include "platform/file_calls.h"

namespace unmime {

struct ProgramPath {
  std::string path;     // what is run, and its argv[0]
  std::string bbs_dir;  // its directory, ending in '/' (empty: the current one)
};

// PROGRAM with a directory is taken as it stands, its directory found as
// the programs find their own; without one it is looked up in `search_path`
// (PATH: directories separated by ':', an empty one the current directory)
// and found where a regular file of that name may be run.  Nothing when
// the lookup finds none.  Files are looked at through `calls`.
std::optional<ProgramPath> find_program(dos::FileCalls& calls, const std::string& program,
                                        const std::string& search_path);

}  // namespace unmime
