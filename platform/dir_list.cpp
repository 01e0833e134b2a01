#include "platform/dir_list.h"

#include <dirent.h>

#include <cerrno>
#include <string_view>

namespace dos {

bool list_directory(FileCalls& calls, const std::string& host_dir, std::vector<std::string>& names) {
  names.clear();
  DIR* d = calls.opendir(host_dir.empty() ? "." : host_dir.c_str());
  if (d == nullptr) return false;
  errno = 0;
  while (const dirent* e = calls.readdir(d)) {
    std::string_view entry(e->d_name);
    if (entry != "." && entry != "..") names.emplace_back(entry);
  }
  const bool ok = errno == 0;
  calls.closedir(d);
  return ok;
}

}  // namespace dos
