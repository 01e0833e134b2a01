#include "platform/dos_name.h"

#include <dirent.h>
#include <sys/stat.h>

#include <unordered_map>

#include "platform/ascii.h"

namespace dos {
namespace {

std::unordered_map<std::string, std::string>& directory_cache() {
  static std::unordered_map<std::string, std::string> cache;
  return cache;
}

bool exists(const std::string& host) {
  struct stat st;
  return ::lstat(host.c_str(), &st) == 0;
}

bool is_directory(const std::string& host) {
  struct stat st;
  return ::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The entry of `dir` (a host directory ending in '/', or empty for the
// current directory) that `component` names; the component itself when no
// entry matches.
std::string match_entry(const std::string& dir, const std::string& component) {
  if (component.empty() || component == "." || component == ".." || exists(dir + component)) {
    return component;
  }
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return component;
  std::string best;
  bool found = false;
  while (const dirent* e = ::readdir(d)) {
    std::string_view entry(e->d_name);
    if (ascii::iequal(entry, component) && (!found || entry < best)) {
      best.assign(entry);
      found = true;
    }
  }
  ::closedir(d);
  return found ? best : component;
}

// Resolves a directory part ("" or a text ending in '/').
std::string resolve_directory(const std::string& dir) {
  if (dir.empty() || dir == "/") return dir;
  auto& cache = directory_cache();
  if (auto it = cache.find(dir); it != cache.end()) return it->second;
  if (is_directory(dir)) {
    cache.emplace(dir, dir);
    return dir;
  }
  std::string::size_type end = dir.size() - 1;  // the final '/'
  std::string::size_type slash = end == 0 ? std::string::npos : dir.rfind('/', end - 1);
  std::string parent = slash == std::string::npos ? std::string() : dir.substr(0, slash + 1);
  std::string component =
      slash == std::string::npos ? dir.substr(0, end) : dir.substr(slash + 1, end - slash - 1);
  std::string resolved = resolve_directory(parent);
  resolved += match_entry(resolved, component);
  resolved += '/';
  if (is_directory(resolved)) cache.emplace(dir, resolved);
  return resolved;
}

}  // namespace

std::string with_slashes(std::string_view name) {
  std::string s(name);
  for (char& c : s) {
    if (c == '\\') c = '/';
  }
  return s;
}

std::string resolve(std::string_view name) {
  std::string s = with_slashes(name);
  if (s.empty() || exists(s)) return s;
  std::string::size_type slash = s.rfind('/');
  if (slash == std::string::npos) return match_entry(std::string(), s);
  std::string dir = resolve_directory(s.substr(0, slash + 1));
  return dir + match_entry(dir, s.substr(slash + 1));
}

void forget_resolved_directories() { directory_cache().clear(); }

}  // namespace dos
