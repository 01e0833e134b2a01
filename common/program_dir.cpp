/*
 * Cuts a program path just after its last separator, so a file name can be appended directly.
 */
#include "common/program_dir.h"

namespace drell {

std::string program_directory(std::string_view argv0) {
  std::string_view::size_type sep = argv0.rfind('\\');
  if (sep == std::string_view::npos) sep = argv0.rfind('/');
  if (sep == std::string_view::npos) return std::string();
  return std::string(argv0.substr(0, sep + 1));
}

}  // namespace drell
