#include "tolvan/temp_name.h"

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

// Marks in `taken` the numbers that the entries of `host_dir` take; false
// when the directory cannot be read.
bool read_taken(dos::FileCalls& calls, const std::string& host_dir, const std::string& stem,
                std::vector<bool>& taken) {
  std::vector<std::string> entries;
  if (!dos::list_directory(calls, host_dir, entries)) return false;
  taken.assign(kLastTempNumber + 1, false);
  for (const std::string& entry : entries) {
    const long n = temp_number(entry, stem);
    if (n >= 0) taken[static_cast<std::size_t>(n)] = true;
  }
  return true;
}

// A name tried one by one, where the directory cannot be read: the create
// itself, through the resolver, finds a name taken in any letter case.
bool create_by_trying(dos::NameResolver& names, const std::string& prefix, TempFile& result) {
  for (unsigned n = 0; n <= kLastTempNumber; ++n) {
    result.name = prefix + file_name(n);
    dos::TextWriter::Outcome outcome;
    result.writer = dos::TextWriter::create_new(names, result.name, outcome);
    if (outcome == dos::TextWriter::Outcome::kCreated) {
      result.host = names.resolve(result.name);
      return true;
    }
    if (outcome == dos::TextWriter::Outcome::kFailed) return false;
  }
  return false;
}

// The lowest free name in the directory of `prefix`; false when none can
// be had there.
bool create_in(dos::NameResolver& names, const std::string& prefix, TempFile& result) {
  const std::string s = dos::with_slashes(prefix);
  const std::string::size_type slash = s.rfind('/');
  const std::string stem = slash == std::string::npos ? s : s.substr(slash + 1);
  const std::string host_dir =
      names.resolve_directory(slash == std::string::npos ? std::string() : s.substr(0, slash + 1));
  std::vector<bool> taken;
  if (!read_taken(names.calls(), host_dir, stem, taken)) return create_by_trying(names, prefix, result);
  result.name = prefix + file_name(kLastTempNumber);  // the last name tried, should all be taken
  for (unsigned n = 0; n <= kLastTempNumber; ++n) {
    if (taken[n]) continue;
    result.name = prefix + file_name(n);
    result.host = host_dir + stem + file_name(n);
    dos::TextWriter::Outcome outcome;
    result.writer = dos::TextWriter::create_new_at(names.calls(), result.host, outcome);
    if (outcome == dos::TextWriter::Outcome::kCreated) return true;
    if (outcome == dos::TextWriter::Outcome::kFailed) return false;
    // Taken since the directory was read, maybe in other letter cases too.
    if (!read_taken(names.calls(), host_dir, stem, taken)) return create_by_trying(names, prefix, result);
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

TempFile create_temp_file(dos::NameResolver& names, const std::vector<std::string>& candidates) {
  TempFile result;
  for (const std::string& dir : candidates) {
    if (create_in(names, drell::directory_prefix(dir), result)) return result;
  }
  result.writer.reset();
  result.host.clear();
  return result;
}

void remove_temp_file(dos::FileCalls& calls, const TempFile& file) {
  dos::remove_host_file(calls, file.host);
}

}  // namespace tolvan
