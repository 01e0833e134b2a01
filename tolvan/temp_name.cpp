#include "tolvan/temp_name.h"

namespace tolvan {

std::string directory_prefix(const std::string& dir) {
  std::string prefix = dir;
  if (!prefix.empty() && prefix.back() != '/' && prefix.back() != '\\' && prefix.back() != ':') {
    prefix.push_back('\\');
  }
  return prefix;
}

std::vector<std::string> temp_candidates(const std::optional<std::string>& tmp_env, const std::string& tempdir) {
  std::vector<std::string> dirs;
  if (tmp_env) dirs.push_back(*tmp_env);
  dirs.push_back(tempdir);
  dirs.emplace_back();
  return dirs;
}

temp_file create_temp_file(const std::vector<std::string>& candidates) {
  temp_file result;
  for (const std::string& dir : candidates) {
    const std::string prefix = directory_prefix(dir);
    for (unsigned n = 0; n <= kLastTempNumber; ++n) {
      result.name = prefix + "TMP" + std::to_string(n) + ".$$$";
      dos::TextWriter::Outcome outcome;
      result.writer = dos::TextWriter::create_new(result.name, outcome);
      if (outcome == dos::TextWriter::Outcome::created) return result;
      if (outcome == dos::TextWriter::Outcome::failed) break;  // on to the next directory
    }
  }
  return result;
}

}  // namespace tolvan
