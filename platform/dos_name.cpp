#include "platform/dos_name.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/dos_entry.h"
#include "platform/internal/fd_io.h"

namespace dos {
namespace {

bool is_dot_or_empty(std::string_view component) {
  return component.empty() || component == "." || component == "..";
}

bool found_nothing(int failure) { return failure == ENOENT || failure == ENOTDIR; }

}  // namespace

std::string with_slashes(std::string_view name) {
  std::string s(name);
  for (char& c : s) {
    if (c == '\\') c = '/';
  }
  return s;
}

const std::string* NameResolver::known(std::string_view dir) const {
  if (!remember_) return nullptr;
  auto it = directories_.find(dir);
  return it == directories_.end() ? nullptr : &it->second;
}

void NameResolver::remember(std::string dir, std::string host) {
  if (remember_) directories_.emplace(std::move(dir), std::move(host));
}

bool NameResolver::gone(const std::string& host) {
  if (host.empty() || host_is_directory(calls_, host)) return false;
  // Removed, or made again under another spelling: what was remembered of
  // it and of the directories around it may no longer hold.
  directories_.clear();
  return true;
}

// The entry that the last component of a name names: one call when it
// exists as spelled.
std::string NameResolver::match_entry(const std::string& dir, const std::string& component) {
  struct stat st;
  if (is_dot_or_empty(component) || calls_.lstat((dir + component).c_str(), &st) == 0) return component;
  return find_entry(calls_, dir, component, !remember_).name;
}

// Resolves a directory part ("" or a text ending in '/').  A part that does
// not exist as spelled is resolved from its deepest remembered (or
// existing) ancestor down, one reading of a directory per component.
std::string NameResolver::resolve_slashed_directory(const std::string& dir) {
  if (dir.empty() || dir == "/") return dir;
  if (const std::string* h = known(dir)) {
    const std::string host = *h;
    if (!gone(host)) return host;
  }
  if (host_is_directory(calls_, dir)) {
    remember(dir, dir);
    return dir;
  }
  // The deepest ancestor already known; the components below it.
  std::string::size_type at = dir.size() - 1;  // dir[at] == '/'
  std::string host;
  for (;;) {
    at = at == 0 ? std::string::npos : dir.rfind('/', at - 1);
    if (at == std::string::npos) {
      if (dir[0] == '/') host.push_back('/');
      at = dir[0] == '/' ? 0 : std::string::npos;
      break;
    }
    if (const std::string* h = known(std::string_view(dir).substr(0, at + 1))) {
      host = *h;
      if (gone(host)) return resolve_slashed_directory(dir);  // nothing is remembered now
      break;
    }
  }
  std::string::size_type start = at == std::string::npos ? 0 : at + 1;
  bool resolved = true;  // every component so far named a directory
  while (start < dir.size()) {
    std::string::size_type end = dir.find('/', start);
    std::string component = dir.substr(start, end - start);
    bool directory = false;
    if (is_dot_or_empty(component)) {
      directory = resolved && host_is_directory(calls_, host + component + "/");
    } else if (resolved) {
      // One call when the component exists as spelled; a look through the
      // directory only when it does not.
      struct stat st;
      const std::string spelled = host + component;
      if (calls_.lstat(spelled.c_str(), &st) == 0) {
        directory = S_ISDIR(st.st_mode) || (S_ISLNK(st.st_mode) && host_is_directory(calls_, spelled));
      } else {
        const Entry entry = find_entry(calls_, host, component, !remember_);
        component = entry.name;
        directory = entry.directory;
      }
    }
    host += component;
    host += '/';
    resolved = resolved && directory;
    if (resolved) remember(dir.substr(0, end + 1), host);
    start = end + 1;
  }
  return host;
}

std::string NameResolver::resolve_directory(std::string_view dir) {
  return resolve_slashed_directory(with_slashes(dir));
}

std::string NameResolver::resolve(std::string_view name) {
  const std::string s = with_slashes(name);
  const std::string::size_type slash = s.rfind('/');
  if (slash == std::string::npos) return s.empty() ? s : match_entry(std::string(), s);
  const std::string dir = s.substr(0, slash + 1);
  const std::string component = s.substr(slash + 1);
  if (const std::string* h = known(dir)) {
    const std::string host = *h;
    struct stat st;
    if (calls_.lstat((host + component).c_str(), &st) == 0) return host + component;
    if (!gone(host)) {
      return host +
             (is_dot_or_empty(component) ? component : find_entry(calls_, host, component, !remember_).name);
    }
  }
  struct stat st;
  if (calls_.lstat(s.c_str(), &st) == 0) {
    // Its directory exists as spelled.
    remember(dir, dir);
    return s;
  }
  const std::string host = resolve_slashed_directory(dir);
  return host + match_entry(host, component);
}

// After `call` found nothing (errno `failure`) at the spelling of
// `component` in `host_dir`, the directory that its name resolved to: the
// entry that the component names there, in another letter case, is tried.
int NameResolver::call_on_entry(const std::string& host_dir, std::string_view component, int failure,
                                std::string& host, PathCall call) {
  const std::string entry = is_dot_or_empty(component)
                                ? std::string(component)
                                : find_entry(calls_, host_dir, std::string(component), !remember_).name;
  host.assign(host_dir);
  if (entry == component) {
    host.append(component);
    errno = failure;
    return -1;
  }
  host.append(entry);
  return call(host);
}

int NameResolver::on_resolved(std::string_view name, std::string& host, PathCall call) {
  // The name as it is unless it holds a backslash: most names are built
  // with forward slashes and need no copy.
  std::string slashed;
  std::string_view s = name;
  if (name.find('\\') != std::string_view::npos) {
    slashed = with_slashes(name);
    s = slashed;
  }
  const std::string_view::size_type slash = s.rfind('/');
  const std::string_view dir = slash == std::string_view::npos ? std::string_view() : s.substr(0, slash + 1);
  const std::string_view component = slash == std::string_view::npos ? s : s.substr(slash + 1);
  if (const std::string* h = slash == std::string_view::npos ? nullptr : known(dir)) {
    // `h` stays valid until gone() forgets everything: nothing else here
    // changes what is remembered.
    host.assign(*h);
    host.append(component);
    const int rc = call(host);
    if (rc >= 0 || !found_nothing(errno)) return rc;
    const int failure = errno;
    if (!gone(*h)) return call_on_entry(*h, component, failure, host, call);
  }
  return on_resolved_afresh(s, dir, component, host, call);
}

int NameResolver::on_resolved_afresh(std::string_view s, std::string_view dir, std::string_view component,
                                     std::string& host, PathCall call) {
  host.assign(s);
  int rc = call(host);
  if (rc >= 0) {
    // Found through its spelling: the directory is there as spelled.
    if (remember_ && !dir.empty()) remember(std::string(dir), std::string(dir));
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

}  // namespace dos
