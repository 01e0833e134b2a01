#include "platform/dos_name.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <unordered_map>

#include "platform/dos_entry.h"
#include "platform/internal/fd_io.h"

namespace dos {
namespace {

// Looks a directory part up by any text, without making a string of it.
struct PartHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

using DirectoryCache = std::unordered_map<std::string, std::string, PartHash, std::equal_to<>>;

// DOS-style directory parts (with '/' separators, ending in '/') and the
// host directories they resolved to.
DirectoryCache& directory_cache() {
  static DirectoryCache cache;
  return cache;
}

// The directories that the last few names were found in, so that a run
// that works in a handful of directories finds each without hashing its
// name.  They point into the cache, whose entries stay where they are until
// it is cleared; only entries of the cache are held, so a hit here is the
// entry the cache itself would find.
struct RecentDirectory {
  const std::string* part = nullptr;
  const std::string* host = nullptr;
};
constexpr std::size_t kRecent = 4;
RecentDirectory recent[kRecent];
std::size_t next_recent = 0;

// The names that the last few calls found in a remembered directory, with
// the host path each came to.  A name's host path is its directory's
// remembered host directory followed by its last component, and what is
// remembered of a directory holds for the rest of the run: the same name
// comes to the same path, found with one comparison of the name instead
// of a search for its last slash and its directory.  A run alternates
// between a few names (NEWS.LST and the current packet file).
struct RecentName {
  std::string name;                              // as given
  std::string host;                              // the host path it came to
  std::string_view::size_type component_at = 0;  // where its last component begins
  const std::string* host_dir = nullptr;         // its directory's entry of the cache; nullptr: unused
};
constexpr std::size_t kRecentNames = 2;
RecentName recent_names[kRecentNames];
std::size_t next_recent_name = 0;

void remember_name(std::string_view name, const std::string& host, std::string_view::size_type component_at,
                   const std::string* host_dir) {
  RecentName& r = recent_names[next_recent_name];
  next_recent_name = (next_recent_name + 1) % kRecentNames;
  r.name.assign(name);
  r.host.assign(host);
  r.component_at = component_at;
  r.host_dir = host_dir;
}

const RecentName* recent_name(std::string_view name) {
  for (const RecentName& r : recent_names) {
    if (r.host_dir != nullptr && r.name == name) return &r;
  }
  return nullptr;
}

void forget_recent() {
  for (RecentDirectory& r : recent) r = RecentDirectory{};
  next_recent = 0;
  for (RecentName& r : recent_names) r.host_dir = nullptr;
  next_recent_name = 0;
}

// The host directory that the directory part `dir` is remembered as, or
// nullptr.
const std::string* known_directory(std::string_view dir) {
  for (const RecentDirectory& r : recent) {
    if (r.part != nullptr && *r.part == dir) return r.host;
  }
  auto& cache = directory_cache();
  auto it = cache.find(dir);
  if (it == cache.end()) return nullptr;
  recent[next_recent] = RecentDirectory{&it->first, &it->second};
  next_recent = (next_recent + 1) % kRecent;
  return &it->second;
}

bool is_dot_or_empty(std::string_view component) {
  return component.empty() || component == "." || component == "..";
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

// The position of the last '/' in `s`, or npos: by the C library's search
// from the end where it has one, which takes a name's last component in a
// few steps rather than one a byte.
std::string_view::size_type last_slash_of(std::string_view s) {
#if defined(__GLIBC__)
  const void* at = s.empty() ? nullptr : ::memrchr(s.data(), '/', s.size());
  return at == nullptr ? std::string_view::npos
                       : static_cast<std::string_view::size_type>(static_cast<const char*>(at) - s.data());
#else
  return s.rfind('/');
#endif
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
    if (auto it = cache.find(std::string_view(dir).substr(0, known + 1)); it != cache.end()) {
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

namespace {

// After `call` found nothing (errno `failure`) at the spelling of
// `component` in `host_dir`, the directory that its name resolved to: the
// entry that the component names there, in another letter case, is tried.
int call_on_entry(const std::string& host_dir, std::string_view component, int failure, std::string& host,
                  PathCall call) {
  const std::string entry =
      is_dot_or_empty(component) ? std::string(component) : find_entry(host_dir, std::string(component)).name;
  host.assign(host_dir);
  if (entry == component) {
    host.append(component);
    errno = failure;
    return -1;
  }
  host.append(entry);
  return call(host);
}

bool found_nothing(int failure) { return failure == ENOENT || failure == ENOTDIR; }

// on_resolved for a name that is not one of the recent names: kept out of
// line, so that the common call, on a recent name, saves and restores only
// the few registers it uses.
[[gnu::noinline]] int on_resolved_afresh(std::string_view name, std::string& host, PathCall call);

}  // namespace

int on_resolved(std::string_view name, std::string& host, PathCall call) {
  if (const RecentName* r = recent_name(name)) {
    host.assign(r->host);
    const int rc = call(host);
    if (rc >= 0 || !found_nothing(errno)) return rc;
    return call_on_entry(*r->host_dir, name.substr(r->component_at), errno, host, call);
  }
  return on_resolved_afresh(name, host, call);
}

namespace {

int on_resolved_afresh(std::string_view name, std::string& host, PathCall call) {
  // The name as it is unless it holds a backslash: most names are built
  // with forward slashes and need no copy.
  std::string slashed;
  std::string_view s = name;
  if (name.find('\\') != std::string_view::npos) {
    slashed = with_slashes(name);
    s = slashed;
  }
  const std::string_view::size_type slash = last_slash_of(s);
  const std::string_view dir = slash == std::string_view::npos ? std::string_view() : s.substr(0, slash + 1);
  const std::string_view component = slash == std::string_view::npos ? s : s.substr(slash + 1);
  const std::string* const known_host = slash == std::string_view::npos ? nullptr : known_directory(dir);
  if (known_host != nullptr) {
    host.assign(*known_host);
    host.append(component);
    remember_name(name, host, slash + 1, known_host);
    const int rc = call(host);
    if (rc >= 0 || !found_nothing(errno)) return rc;
    return call_on_entry(*known_host, component, errno, host, call);
  }
  host.assign(s);
  int rc = call(host);
  if (rc >= 0) {
    // Found through its spelling: the directory is there as spelled.
    if (!dir.empty()) directory_cache().emplace(std::string(dir), std::string(dir));
    return rc;
  }
  const int failure = errno;
  if (!found_nothing(failure)) return rc;
  // The directory, resolved; the name as spelled in it was just tried
  // unless the directory resolved to another spelling.
  const std::string host_dir = resolve_slashed_directory(std::string(dir));
  if (host_dir != dir) {
    host.assign(host_dir);
    host.append(component);
    rc = call(host);
    if (rc >= 0 || !found_nothing(errno)) return rc;
  }
  return call_on_entry(host_dir, component, failure, host, call);
}

}  // namespace

void forget_resolved_directories() {
  forget_recent();
  directory_cache().clear();
  forget_entry_counts();
}

}  // namespace dos
