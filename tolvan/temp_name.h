// Names for the temporary article files: TMPn.$$$, n from 0 to 65534, in
// the first candidate directory that takes a new file.  The candidates are
// the directory in TMP (when that is set), the temporary directory, and
// the current directory.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/text_writer.h"

namespace tolvan {

constexpr unsigned kLastTempNumber = 65534;

// `dir` as a prefix of file names: a backslash is added unless it is empty
// or already ends in '/', '\' or ':'.
std::string directory_prefix(const std::string& dir);

// The candidate directories in the order they are tried.
std::vector<std::string> temp_candidates(const std::optional<std::string>& tmp_env, const std::string& tempdir);

struct temp_file {
  std::string name;                         // full name as built
  std::unique_ptr<dos::TextWriter> writer;  // nullptr when no name could be had
};

// Creates the first free TMPn.$$$ (never an existing file, in any letter
// case); a candidate in which files cannot be made is passed over.  With no
// name anywhere, `writer` is nullptr and `name` the last name tried.
temp_file create_temp_file(const std::vector<std::string>& candidates);

}  // namespace tolvan
