#include "tolvan/temp_name.h"

#include <cerrno>
#include <string_view>

#include "common/directory_name.h"
#include "platform/ascii.h"
#include "platform/dir_list.h"
#include "platform/file_ops.h"

namespace tolvan {
namespace {

std::string file_name(unsigned n) { return "TMP" + std::to_string(n) + ".$$$"; }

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

// A name tried one by one, where the directory cannot be read: the create
// itself, through the resolver, finds a name taken.
bool create_by_trying(dos::NameResolver& names, const std::string& prefix, TempFile& result) {
  for (unsigned n = 0; n <= kLastTempNumber; ++n) {
    result.name = prefix + file_name(n);
    dos::TextWriter::Outcome outcome;
    result.writer = dos::TextWriter::create_new(names, result.name, outcome);
    if (outcome == dos::TextWriter::Outcome::kCreated) {
      result.host = names.resolve(result.name);
      result.number = n;
      return true;
    }
    if (outcome == dos::TextWriter::Outcome::kFailed) return false;
  }
  return false;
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

bool TempNames::learn(dos::NameResolver& names, const std::string& prefix, Directory& d) {
  const std::string s = dos::with_slashes(prefix);
  const std::string::size_type slash = s.rfind('/');
  d.stem = slash == std::string::npos ? s : s.substr(slash + 1);
  d.host_dir = names.resolve_directory(slash == std::string::npos ? std::string() : s.substr(0, slash + 1));
  d.taken.clear();
  std::vector<std::string> entries;
  d.known = dos::list_directory(names.calls(), d.host_dir, entries);
  for (const std::string& entry : entries) {
    const long n = temp_number(entry, d.stem);
    if (n >= 0) d.taken.insert(static_cast<unsigned>(n));
  }
  d.lowest = 0;
  while (d.lowest <= kLastTempNumber && d.taken.count(d.lowest) != 0) ++d.lowest;
  return d.known;
}

// `n` is taken (when it was not already), and the lowest free number found
// again from where it stood.
void TempNames::take(Directory& d, unsigned n) {
  d.taken.insert(n);
  while (d.lowest <= kLastTempNumber && d.taken.count(d.lowest) != 0) ++d.lowest;
}

// The lowest free name in the directory of `prefix`; false when none can
// be had there.
bool TempNames::create_in(dos::NameResolver& names, const std::string& prefix, Directory& d,
                          TempFile& result) {
  if (!d.known && !learn(names, prefix, d)) return create_by_trying(names, prefix, result);
  for (;;) {
    const unsigned n = d.lowest;
    if (n > kLastTempNumber) {
      result.name = prefix + file_name(kLastTempNumber);  // the last name tried
      return false;
    }
    result.name = prefix + file_name(n);
    result.host = d.host_dir + d.stem + file_name(n);
    dos::TextWriter::Outcome outcome;
    result.writer = dos::TextWriter::create_new_at(names.calls(), result.host, outcome);
    if (outcome == dos::TextWriter::Outcome::kCreated) {
      take(d, n);
      result.number = n;
      return true;
    }
    if (outcome == dos::TextWriter::Outcome::kFailed) {
      d.known = false;  // looked at afresh next time
      return false;
    }
    // Taken since the directory was read, maybe in other letter cases too.
    if (!learn(names, prefix, d)) return create_by_trying(names, prefix, result);
    take(d, n);
  }
}

TempFile TempNames::create(dos::NameResolver& names, const std::vector<std::string>& candidates) {
  TempFile result;
  for (const std::string& dir : candidates) {
    result.prefix = drell::directory_prefix(dir);
    if (create_in(names, result.prefix, dirs_[result.prefix], result)) return result;
  }
  result.writer.reset();
  result.host.clear();
  result.prefix.clear();
  return result;
}

void TempNames::remove(dos::FileCalls& calls, const TempFile& file) {
  const bool removed = dos::remove_host_file(calls, file.host);
  const bool vanished = !removed && errno == ENOENT;
  auto it = dirs_.find(file.prefix);
  if (it == dirs_.end() || !it->second.known) return;
  if (vanished) {
    // Deleted by another program, which may have made the name again in
    // another letter case: the directory is read afresh at the next name.
    it->second.known = false;
    return;
  }
  if (!removed) return;  // still there, and still taken
  it->second.taken.erase(file.number);
  if (file.number < it->second.lowest) it->second.lowest = file.number;
}

}  // namespace tolvan
