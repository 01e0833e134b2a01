#include "platform/dos_entry.h"

#include <dirent.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <string_view>
#include <vector>

#include "platform/ascii.h"
#include "platform/internal/fd_io.h"

namespace dos {
namespace {

// A component of at most this many letters is looked up by its spellings
// (2^4 = 16 lstats, each costing about as much as 16 entries of a reading)
// where the resolver is not plain: a new packet file's name in a network
// directory of thousands of packet files, which a reading would go through
// whole for every file the run makes.
constexpr std::size_t kMostLetters = 4;

bool is_letter(char c) { return ascii::upper(c) != ascii::lower(c); }

}  // namespace

Entry entry_by_reading(FileCalls& calls, const std::string& host_dir, const std::string& component) {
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

// Why the spellings give the reading's answer.
//
// An entry E equals the component C ignoring ASCII case exactly when it has
// C's length and, byte by byte, upper(E[i]) == upper(C[i]).  Where C[i] is
// a letter, upper(C[i]) is an upper-case letter, and the only bytes with
// that upper case are the letter in its two cases.  Where C[i] is no
// letter, upper(C[i]) == C[i] is no upper-case letter, so E[i] can be
// neither an upper-case letter (its own upper case) nor a lower-case one
// (whose upper case is an upper-case letter): E[i] == C[i].  So the entries
// equal to C ignoring case are exactly those of C's 2^k spellings (k
// letters) that exist, and lstat tells which exist (entries of any kind,
// as a reading lists them).
//
// The reading takes C itself when it exists, else the least such entry in
// byte order.  Two spellings differ only at letters, and at the first
// letter where they differ one has the upper case (0x41-0x5A), which is
// the lesser byte, and the other the lower case (0x61-0x7A).  Numbering
// the spellings by a bit per letter, the first letter the highest bit and
// a set bit for lower case, their byte order is their numeric order.  So
// trying C, then the spellings by number, the first that exists is the
// reading's entry.  Its kind comes from lstat, as the reading's from the
// entry's type, a symbolic link followed in both.
//
// Both ways see the directory at one moment only if nobody changes it
// meanwhile, which holds for neither alone either.  Names no entry can
// have (empty, or holding '/' or a NUL) match nothing either way.  An lstat
// that fails for another reason than absence (no search permission, a name
// too long) gives no answer, and the reading decides.
bool entry_by_spellings(FileCalls& calls, const std::string& host_dir, const std::string& component,
                        Entry& entry) {
  entry = Entry{};
  entry.name = component;
  if (component.empty() || component.find('/') != std::string::npos ||
      component.find('\0') != std::string::npos) {
    return true;
  }
  std::vector<std::size_t> letters;
  for (std::size_t i = 0; i < component.size(); ++i) {
    if (is_letter(component[i])) letters.push_back(i);
  }
  if (letters.size() >= std::numeric_limits<std::size_t>::digits - 1) return false;
  const std::size_t count = std::size_t{1} << letters.size();
  std::string path = host_dir + component;
  const std::size_t base = host_dir.size();
  struct stat st;
  // The exact spelling first, then every other one in byte order.
  for (std::size_t n = 0; n <= count; ++n) {
    if (n > 0) {
      const std::size_t bits = n - 1;
      for (std::size_t j = 0; j < letters.size(); ++j) {
        const bool lower = (bits >> (letters.size() - 1 - j)) & 1;
        const char c = component[letters[j]];
        path[base + letters[j]] = lower ? ascii::lower(c) : ascii::upper(c);
      }
      if (path.compare(base, std::string::npos, component) == 0) continue;  // tried first
    }
    if (calls.lstat(path.c_str(), &st) == 0) {
      entry.name = path.substr(base);
      entry.found = true;
      entry.directory = S_ISDIR(st.st_mode) || (S_ISLNK(st.st_mode) && host_is_directory(calls, path));
      return true;
    }
    if (errno != ENOENT && errno != ENOTDIR) return false;
  }
  return true;
}

Entry find_entry(FileCalls& calls, const std::string& host_dir, const std::string& component, bool plain) {
  if (!plain && static_cast<std::size_t>(std::count_if(component.begin(), component.end(), is_letter)) <=
                    kMostLetters) {
    Entry entry;
    if (entry_by_spellings(calls, host_dir, component, entry)) return entry;
  }
  return entry_by_reading(calls, host_dir, component);
}

}  // namespace dos
