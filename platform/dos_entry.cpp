#include "platform/dos_entry.h"

#include <dirent.h>

#include <string_view>

#include "platform/ascii.h"
#include "platform/internal/fd_io.h"

namespace dos {

Entry find_entry(FileCalls& calls, const std::string& host_dir, const std::string& component) {
  Entry result;
  result.name = component;
  DIR* d = calls.opendir(host_dir.empty() ? "." : host_dir.c_str());
  if (d == nullptr) return result;
  unsigned char type = DT_UNKNOWN;
  while (const dirent* e = calls.readdir(d)) {
    const std::string_view entry(e->d_name);
    if (!ascii::iequal(entry, component)) continue;
    if (entry == component) {
      result.name = component;
      result.found = true;
      type = e->d_type;
      break;
    }
    if (!result.found || entry < result.name) {
      result.name.assign(entry);
      result.found = true;
      type = e->d_type;
    }
  }
  calls.closedir(d);
  if (result.found) {
    result.directory = type == DT_DIR || ((type == DT_UNKNOWN || type == DT_LNK) &&
                                          host_is_directory(calls, host_dir + result.name));
  }
  return result;
}

}  // namespace dos
