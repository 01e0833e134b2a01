#include "platform/dos_name.h"

#include <sys/stat.h>

#include <cerrno>
#include <unordered_map>

#include "platform/dos_entry.h"
#include "platform/internal/fd_io.h"

namespace dos {
namespace {

// DOS-style directory parts (with '/' separators, ending in '/') and the
// host directories they resolved to.
std::unordered_map<std::string, std::string>& directory_cache() {
  static std::unordered_map<std::string, std::string> cache;
  return cache;
}

bool exists(const std::string& host) {
  struct stat st;
  return ::lstat(host.c_str(), &st) == 0;
}

// The entry that the last component of a name names: one call when it
// exists as spelled.
std::string match_entry(const std::string& dir, const std::string& component) {
  if (component.empty() || component == "." || component == ".." || exists(dir + component)) {
    return component;
  }
  return find_entry(dir, component).name;
}

std::string::size_type last_slash(const std::string& s) {
  return s.empty() ? std::string::npos : s.rfind('/');
}

// Resolves a directory part ("" or a text ending in '/').  A part that does
// not exist as spelled is resolved from its deepest remembered (or
// existing) ancestor down, one reading of a directory per component.
std::string resolve_slashed_directory(const std::string& dir) {
  if (dir.empty() || dir == "/") return dir;
  auto& cache = directory_cache();
  if (auto it = cache.find(dir); it != cache.end()) return it->second;
  if (host_is_directory(dir)) {
    cache.emplace(dir, dir);
    return dir;
  }
  // The deepest ancestor already known; the components below it.
  std::string::size_type known = dir.size() - 1;  // dir[known] == '/'
  std::string host;
  for (;;) {
    known = known == 0 ? std::string::npos : dir.rfind('/', known - 1);
    if (known == std::string::npos) {
      if (dir[0] == '/') host.push_back('/');
      known = dir[0] == '/' ? 0 : std::string::npos;
      break;
    }
    if (auto it = cache.find(dir.substr(0, known + 1)); it != cache.end()) {
      host = it->second;
      break;
    }
  }
  std::string::size_type start = known == std::string::npos ? 0 : known + 1;
  bool resolved = true;  // every component so far named a directory
  while (start < dir.size()) {
    std::string::size_type end = dir.find('/', start);
    std::string component = dir.substr(start, end - start);
    bool directory = false;
    if (component.empty() || component == "." || component == "..") {
      directory = resolved && host_is_directory(host + component + "/");
    } else if (resolved) {
      // One call when the component exists as spelled; a look through the
      // directory only when it does not.
      struct stat st;
      const std::string spelled = host + component;
      if (::lstat(spelled.c_str(), &st) == 0) {
        directory = S_ISDIR(st.st_mode) || (S_ISLNK(st.st_mode) && host_is_directory(spelled));
      } else {
        const Entry entry = find_entry(host, component);
        component = entry.name;
        directory = entry.directory;
      }
    }
    host += component;
    host += '/';
    resolved = resolved && directory;
    if (resolved) cache.emplace(dir.substr(0, end + 1), host);
    start = end + 1;
  }
  return host;
}

}  // namespace

std::string with_slashes(std::string_view name) {
  std::string s(name);
  for (char& c : s) {
    if (c == '\\') c = '/';
  }
  return s;
}

std::string resolve_directory(std::string_view dir) { return resolve_slashed_directory(with_slashes(dir)); }

std::string resolve(std::string_view name) {
  std::string s = with_slashes(name);
  std::string::size_type slash = last_slash(s);
  if (slash == std::string::npos) return s.empty() ? s : match_entry(std::string(), s);
  std::string dir = s.substr(0, slash + 1);
  std::string component = s.substr(slash + 1);
  auto& cache = directory_cache();
  if (auto it = cache.find(dir); it != cache.end()) return it->second + match_entry(it->second, component);
  if (exists(s)) {
    // Its directory exists as spelled.
    cache.emplace(dir, dir);
    return s;
  }
  std::string host = resolve_slashed_directory(dir);
  return host + match_entry(host, component);
}

int on_resolved(std::string_view name, std::string& host,
                const std::function<int(const std::string&)>& call) {
  std::string s = with_slashes(name);
  std::string::size_type slash = last_slash(s);
  std::string dir = slash == std::string::npos ? std::string() : s.substr(0, slash + 1);
  std::string component = slash == std::string::npos ? s : s.substr(slash + 1);
  auto& cache = directory_cache();
  auto it = slash == std::string::npos ? cache.end() : cache.find(dir);
  const bool known = it != cache.end();
  host = known ? it->second + component : s;
  int rc = call(host);
  if (rc >= 0) {
    if (!known && !dir.empty()) cache.emplace(dir, dir);  // found through its spelling
    return rc;
  }
  const int failure = errno;
  if (failure != ENOENT && failure != ENOTDIR) return rc;
  // The directory, resolved; the name as spelled in it was just tried
  // unless the directory resolved to another spelling.
  std::string host_dir = known ? it->second : resolve_slashed_directory(dir);
  if (!known && host_dir != dir) {
    host = host_dir + component;
    rc = call(host);
    if (rc >= 0 || (errno != ENOENT && errno != ENOTDIR)) return rc;
  }
  std::string entry = component.empty() || component == "." || component == ".."
                          ? component
                          : find_entry(host_dir, component).name;
  if (entry == component) {
    host = host_dir + component;
    errno = failure;
    return -1;
  }
  host = host_dir + entry;
  return call(host);
}

void forget_resolved_directories() {
  directory_cache().clear();
  forget_entry_counts();
}

}  // namespace dos
