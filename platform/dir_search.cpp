#include "platform/dir_search.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "platform/ascii.h"
#include "platform/dos_name.h"

namespace dos {
namespace {

bool is_regular_file(FileCalls& calls, const std::string& host) {
  struct stat st;
  return calls.stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

bool wildcard_match(std::string_view pattern, std::string_view name) {
  // Iterative match with one remembered '*': linear in practice, never
  // exponential.
  std::size_t p = 0, n = 0, star = std::string_view::npos, mark = 0;
  while (n < name.size()) {
    if (p < pattern.size() &&
        (pattern[p] == '?' || (pattern[p] != '*' && ascii::upper(pattern[p]) == ascii::upper(name[n])))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

DirSearch::DirSearch(NameResolver& names, std::string_view pattern) : calls_(names.calls()) {
  std::string s = with_slashes(pattern);
  std::string::size_type slash = s.rfind('/');
  std::string last = slash == std::string::npos ? s : s.substr(slash + 1);
  if (slash != std::string::npos) {
    // Resolve the directory through a name inside it.
    std::string probe = names.resolve(s.substr(0, slash + 1) + ".");
    dir_ = probe.substr(0, probe.size() - 1);
  }
  DIR* d = calls_.opendir(dir_.empty() ? "." : dir_.c_str());
  if (d == nullptr) {
    failed_ = errno != ENOENT && errno != ENOTDIR;
    return;
  }
  for (;;) {
    errno = 0;
    const dirent* e = calls_.readdir(d);
    if (e == nullptr) {
      failed_ = errno != 0;
      break;
    }
    std::string_view entry(e->d_name);
    if (entry.empty() || entry[0] == '.') continue;
    if (wildcard_match(last, entry)) names_.emplace_back(entry);
  }
  calls_.closedir(d);
  if (failed_) names_.clear();
  std::sort(names_.begin(), names_.end());
}

bool DirSearch::next(std::string& name) {
  // A name holding a backslash is no DOS file name: built into a full name
  // it would name a path elsewhere, so it is passed over.
  while (next_any(name)) {
    if (name.find('\\') == std::string::npos) return true;
  }
  return false;
}

bool DirSearch::next_any(std::string& name) {
  while (at_ < names_.size()) {
    const std::string& candidate = names_[at_++];
    if (is_regular_file(calls_, dir_ + candidate)) {
      name = candidate;
      return true;
    }
  }
  return false;
}

}  // namespace dos
