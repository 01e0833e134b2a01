/*
 * Finds the file to run and the directory it is in, walking the search path in order until a
 * runnable file turns up.
 */
#include "unmime/program_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include "common/program_dir.h"

namespace unmime {
namespace {

bool runnable_file(dos::FileCalls& calls, const std::string& path) {
  struct stat st;
  return calls.stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && calls.access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::optional<ProgramPath> find_program(dos::FileCalls& calls, const std::string& program,
                                        const std::string& search_path) {
  if (program.empty()) return std::nullopt;
  // No check is made here: a missing file shows only when it is run.
  if (program.find('/') != std::string::npos) return ProgramPath{program, drell::program_directory(program)};
  std::size_t from = 0;
  for (;;) {
    const std::size_t colon = search_path.find(':', from);
    std::string dir = search_path.substr(from, colon == std::string::npos ? std::string::npos : colon - from);
    // Every entry ends up with one separator to join on: "" becomes "./", "/bin" becomes "/bin/",
    // and "/bin/" stays.
    dir = dir.empty() ? "./" : dir.back() == '/' ? dir : dir + "/";
    if (runnable_file(calls, dir + program)) return ProgramPath{dir + program, dir};
    // Tested after the lookup so that the last entry, which no colon follows, is tried too.
    if (colon == std::string::npos) return std::nullopt;
    from = colon + 1;
  }
}

}  // namespace unmime
