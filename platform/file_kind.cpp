/*
 * Resolves a name to its host path, then lets stat judge it.
 */
#include "platform/file_kind.h"

#include <sys/stat.h>

#include <string>

#include "platform/dos_name.h"

namespace dos {

bool is_directory(std::string_view name) {
  if (name.empty()) return false;
  const std::string host = resolve(name);
  struct stat st;
  // A failed stat, as for a missing name, gives false.
  return ::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace dos
