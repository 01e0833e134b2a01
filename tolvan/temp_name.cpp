#include "tolvan/temp_name.h"

#include <cerrno>
#include <cstring>
#include <string_view>

#include "common/directory_name.h"
#include "platform/ascii.h"
#include "platform/dir_list.h"
#include "platform/dos_name.h"
#include "platform/file_ops.h"

namespace tolvan {
namespace {

// `out` set to `dir` `stem` TMPn.$$$, n in decimal without leading zeros
// (as %u writes it), built in place in one piece.
void build_name(std::string& out, std::string_view dir, std::string_view stem, unsigned n) {
  char digits[10];
  std::size_t count = 0;
  do {
    digits[sizeof digits - ++count] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n != 0);
  constexpr std::string_view tmp = "TMP", ext = ".$$$";
  out.resize(dir.size() + stem.size() + tmp.size() + count + ext.size());
  char* p = out.data();
  auto put = [&p](const char* from, std::size_t size) {
    if (size > 0) std::memcpy(p, from, size);
    p += size;
  };
  put(dir.data(), dir.size());
  put(stem.data(), stem.size());
  put(tmp.data(), tmp.size());
  put(digits + sizeof digits - count, count);
  put(ext.data(), ext.size());
}

void build_name(std::string& out, std::string_view prefix, unsigned n) { build_name(out, prefix, {}, n); }

// The n of an entry named `stem` TMPn.$$$ in any letter case, n written as
// the rule writes it (decimal, no leading zeros); -1 for any other name.
long temp_number(std::string_view entry, std::string_view stem) {
  const std::string_view tmp = "TMP", ext = ".$$$";
  if (entry.size() <= stem.size() + tmp.size() + ext.size()) return -1;
  if (!ascii::iequal(entry.substr(0, stem.size()), stem) ||
      !ascii::iequal(entry.substr(stem.size(), tmp.size()), tmp) ||
      entry.substr(entry.size() - ext.size()) != ext) {
    return -1;
  }
  std::string_view digits =
      entry.substr(stem.size() + tmp.size(), entry.size() - stem.size() - tmp.size() - ext.size());
  if (digits.size() > 5 || (digits.size() > 1 && digits[0] == '0')) return -1;
  long n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n <= static_cast<long>(kLastTempNumber) ? n : -1;
}

}  // namespace

std::vector<std::string> temp_candidates(const std::optional<std::string>& tmp_env,
                                         const std::string& tempdir) {
  std::vector<std::string> dirs;
  if (tmp_env) dirs.push_back(*tmp_env);
  dirs.push_back(tempdir);
  dirs.emplace_back();
  return dirs;
}

bool TempNames::learn(const std::string& prefix, Directory& d) {
  const std::string s = dos::with_slashes(prefix);
  const std::string::size_type slash = s.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : s.substr(0, slash + 1);
  d.stem = slash == std::string::npos ? s : s.substr(slash + 1);
  d.host_dir = dos::resolve_directory(dir);
  d.built = kLastTempNumber + 1;  // the directory may have resolved otherwise
  std::vector<std::string> names;
  d.known = dos::list_directory(d.host_dir, names);
  d.taken.assign(kLastTempNumber + 1, false);
  d.lowest = 0;
  if (!d.known) return false;
  for (const std::string& entry : names) {
    const long n = temp_number(entry, d.stem);
    if (n >= 0) d.taken[static_cast<std::size_t>(n)] = true;
  }
  while (d.lowest <= kLastTempNumber && d.taken[d.lowest]) ++d.lowest;
  return true;
}

void TempNames::take(Directory& d, unsigned n) {
  d.taken[n] = true;
  while (d.lowest <= kLastTempNumber && d.taken[d.lowest]) ++d.lowest;
}

void TempNames::set_names(const std::string& prefix, Directory& d, unsigned n, TempFile& file) {
  static std::uint64_t builds = 0;  // of every directory of every run's names
  if (d.built != n) {
    build_name(d.built_name, prefix, n);
    build_name(d.built_host, d.host_dir, d.stem, n);
    d.built = n;
    d.built_serial = ++builds;
  }
  // A file that holds copies of these very names (the last article's file
  // had the same number) keeps them: nothing else writes them.
  if (file.names_built != d.built_serial) {
    file.name.assign(d.built_name);
    file.host.assign(d.built_host);
    file.names_built = d.built_serial;
  }
}

TempCandidates::TempCandidates(std::vector<std::string> dirs) : dirs_(std::move(dirs)) {
  static std::uint64_t made = 0;
  serial_ = ++made;
}

void TempNames::prefixes(const std::vector<std::string>& candidates) {
  if (candidates != candidates_) {
    candidates_ = candidates;
    prefixes_.clear();
    for (const std::string& dir : candidates) prefixes_.push_back(drell::directory_prefix(dir));
    directories_.assign(prefixes_.size(), nullptr);
    ++generation_;
  }
}

TempFile TempNames::create(const std::vector<std::string>& candidates) {
  TempFile result;
  create(candidates, result);
  return result;
}

void TempNames::create(const std::vector<std::string>& candidates, TempFile& result) {
  prefixes(candidates);
  serial_ = 0;
  create_in_prefixes(result);
}

void TempNames::create(const TempCandidates& candidates, TempFile& result) {
  // A fixed set is the same texts as the set it was last checked against
  // as long as its serial number is: only another set is compared.
  if (candidates.serial() != serial_) {
    prefixes(candidates.dirs());
    serial_ = candidates.serial();
  }
  create_in_prefixes(result);
}

void TempNames::create_in_prefixes(TempFile& result) {
  // A writer that `result` holds, closed, is used again for the new file.
  // Its name is set by every candidate tried (see set_names); with none,
  // it has none.
  const std::vector<std::string>& all = prefixes_;
  if (all.empty()) {
    result.name.clear();
    result.names_built = 0;
  }
  for (std::size_t i = 0; i < all.size(); ++i) {
    const std::string& prefix = all[i];
    if (directories_[i] == nullptr) directories_[i] = &dirs_[prefix];
    Directory& d = *directories_[i];
    if (!d.known && !learn(prefix, d)) {
      // Names unknown: each is tried, a name taken in any letter case found
      // by the create itself.
      result.names_built = 0;  // its names are built here
      for (unsigned n = 0; n <= kLastTempNumber; ++n) {
        build_name(result.name, prefix, n);
        dos::TextWriter::Outcome outcome;
        result.writer = dos::TextWriter::create_new(result.name, outcome);
        if (outcome == dos::TextWriter::Outcome::kCreated) {
          result.host = dos::resolve(result.name);
          result.prefix = prefix;
          result.number = n;
          result.maker = this;
          result.generation = generation_;
          result.slot = i;
          return;
        }
        if (outcome == dos::TextWriter::Outcome::kFailed) break;  // on to the next directory
      }
      continue;
    }
    if (d.lowest > kLastTempNumber) {
      build_name(result.name, prefix, kLastTempNumber);
      result.names_built = 0;
    }
    while (d.lowest <= kLastTempNumber) {
      const unsigned n = d.lowest;
      set_names(prefix, d, n, result);
      dos::TextWriter::Outcome outcome;
      dos::TextWriter::create_new_at(result.host, outcome, result.writer);
      if (outcome == dos::TextWriter::Outcome::kCreated) {
        take(d, n);
        // The prefix is copied only when the file last came from another
        // place: as a rule every article file comes from the same one.
        if (result.maker != this || result.generation != generation_ || result.slot != i)
          result.prefix = prefix;
        result.number = n;
        result.maker = this;
        result.generation = generation_;
        result.slot = i;
        return;
      }
      if (outcome == dos::TextWriter::Outcome::kFailed) {
        d.known = false;  // looked at afresh next time
        break;
      }
      // Taken since the directory was read: read it again.
      if (learn(prefix, d)) {
        take(d, n);
      } else {
        d.known = false;
        break;
      }
    }
  }
  result.writer.reset();
  result.host.clear();
  result.names_built = 0;
  result.prefix.clear();
  result.number = 0;
  result.maker = nullptr;
}

TempNames::Directory* TempNames::directory_by_prefix(const TempFile& file) {
  auto it = dirs_.find(file.prefix);
  return it == dirs_.end() ? nullptr : &it->second;
}

void TempNames::remove(const TempFile& file) {
  // The file is deleted under the host path it was made at, which names it
  // whatever else has come into its directory since: it is not looked up
  // again the DOS way, which would find another program's file of the name
  // in another letter case once this one is gone.
  const bool removed = dos::remove_host_file(file.host);
  const bool vanished = !removed && errno == ENOENT;
  Directory* const found = directory_of(file);
  if (found == nullptr || !found->known) return;
  Directory& d = *found;
  if (vanished) {
    // Deleted by another program, which may have made the name again in
    // another letter case: the directory is read afresh at the next name.
    d.known = false;
    return;
  }
  if (!removed) return;  // still there, and still taken
  d.taken[file.number] = false;
  if (file.number < d.lowest) d.lowest = file.number;
}

TempFile create_temp_file(const std::vector<std::string>& candidates) {
  return TempNames().create(candidates);
}

}  // namespace tolvan
