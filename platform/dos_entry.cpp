#include "platform/dos_entry.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/ascii.h"
#include "platform/internal/fd_io.h"

namespace dos {
namespace {

// What each way costs, in entries of a reading: an lstat of a name that is
// not there (nor was looked up lately) costs about as much as reading 16
// entries of a directory, and a reading itself (open, the last empty read,
// close) about 32 more.  Measured on ext4 (bench/dos_entry_bench): a reading
// 12 us plus 0.4 us an entry; an lstat of an absent name 1.3 us when it was
// looked up before, 4-7 us when it is new, as a new packet file's is.
constexpr std::size_t kEntriesPerLstat = 16;
constexpr std::size_t kEntriesPerReading = 32;
// Spellings are never tried by the thousands, however big the directory.
constexpr std::size_t kMostSpellings = 4096;

constexpr bool is_letter(char c) { return ascii::upper(c) != ascii::lower(c); }

// The number of entries each host directory held when it was last read
// through.  It only chooses the cheaper of two ways to the same answer, so
// a count that is out of date costs time, never a wrong name.
std::unordered_map<std::string, std::size_t>& entry_counts() {
  static std::unordered_map<std::string, std::size_t> counts;
  return counts;
}

bool is_directory_entry(const std::string& host, unsigned char type) {
  return type == DT_DIR || ((type == DT_UNKNOWN || type == DT_LNK) && host_is_directory(host));
}

// Hands each entry of a directory (its name and type) to `take` until that
// returns false.  1 when the directory was read to its end, 0 when `take`
// stopped it or a read failed, -1 when it could not be opened.  On Linux
// the entries come straight from getdents64 into one buffer: an opendir
// would add an fstat and an allocation of its own to every reading.
template <typename Take>
int read_entries(const std::string& host_dir, Take take) {
  const char* path = host_dir.empty() ? "." : host_dir.c_str();
#ifdef __linux__
  const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  alignas(8) char buffer[32768];
  int result = 1;
  for (bool more = true; more;) {
    const ssize_t n = ::getdents64(fd, buffer, sizeof buffer);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) result = 0;
      break;
    }
    for (ssize_t at = 0; at < n && more;) {
      const auto* e = reinterpret_cast<const struct dirent64*>(buffer + at);
      at += e->d_reclen;
      if (!take(std::string_view(e->d_name), e->d_type)) {
        result = 0;
        more = false;
      }
    }
  }
  ::close(fd);
  return result;
#else
  DIR* d = ::opendir(path);
  if (d == nullptr) return -1;
  int result = 1;
  errno = 0;
  while (const dirent* e = ::readdir(d)) {
    if (!take(std::string_view(e->d_name), e->d_type)) {
      result = 0;
      break;
    }
  }
  if (result == 1 && errno != 0) result = 0;
  ::closedir(d);
  return result;
#endif
}

}  // namespace

std::size_t spelling_count(const std::string& component) {
  std::size_t n = 1;
  for (char c : component) {
    if (!is_letter(c)) continue;
    if (n > std::numeric_limits<std::size_t>::max() / 2) return std::numeric_limits<std::size_t>::max();
    n *= 2;
  }
  return n;
}

Entry entry_by_reading(const std::string& host_dir, const std::string& component, std::size_t* entries) {
  Entry result;
  result.name = component;
  std::string best;
  unsigned char type = DT_UNKNOWN;
  std::size_t seen = 0;
  const int read = read_entries(host_dir, [&](std::string_view entry, unsigned char entry_type) {
    ++seen;
    if (!ascii::iequal(entry, component)) return true;
    if (entry == component) {
      best = component;
      result.found = true;
      type = entry_type;
      return false;
    }
    if (!result.found || entry < best) {
      best.assign(entry);
      result.found = true;
      type = entry_type;
    }
    return true;
  });
  if (read > 0 && entries != nullptr) *entries = seen;
  if (!result.found) return result;
  result.name = best;
  result.directory = is_directory_entry(host_dir + best, type);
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
bool entry_by_spellings(const std::string& host_dir, const std::string& component, Entry& entry) {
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
    if (::lstat(path.c_str(), &st) == 0) {
      entry.name = path.substr(base);
      entry.found = true;
      entry.directory = S_ISDIR(st.st_mode) || (S_ISLNK(st.st_mode) && host_is_directory(path));
      return true;
    }
    if (errno != ENOENT && errno != ENOTDIR) return false;
  }
  return true;
}

Entry find_entry(const std::string& host_dir, const std::string& component) {
  auto& counts = entry_counts();
  if (auto it = counts.find(host_dir); it != counts.end()) {
    const std::size_t spellings = spelling_count(component);
    if (spellings <= kMostSpellings && spellings * kEntriesPerLstat <= kEntriesPerReading + it->second) {
      Entry entry;
      if (entry_by_spellings(host_dir, component, entry)) return entry;
    }
  }
  constexpr std::size_t kUnknown = std::numeric_limits<std::size_t>::max();
  std::size_t entries = kUnknown;
  Entry entry = entry_by_reading(host_dir, component, &entries);
  if (entries != kUnknown) counts[host_dir] = entries;
  return entry;
}

void forget_entry_counts() { entry_counts().clear(); }

}  // namespace dos
