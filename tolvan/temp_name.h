// Names for the temporary article files: TMPn.$$$, n from 0 to 65534, the
// lowest under which no file exists yet (in any letter case), in the first
// candidate directory that takes a new file.  The candidates are the
// directory in TMP (when that is set), the temporary directory, and the
// current directory.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos_name.h"
#include "platform/text_writer.h"

namespace tolvan {

constexpr unsigned kLastTempNumber = 65534;

// The candidate directories in the order they are tried.
std::vector<std::string> temp_candidates(const std::optional<std::string>& tmp_env,
                                         const std::string& tempdir);

struct TempFile {
  std::string name;                         // full name as built
  std::string host;                         // where it was made
  std::unique_ptr<dos::TextWriter> writer;  // nullptr when no name could be had
};

// Creates the lowest free TMPn.$$$ through `names` (never an existing
// file): the names taken in a candidate are learnt from one reading of its
// directory, and the name is had by one exclusive create, or tried one by
// one where the directory cannot be read.  A candidate in which files
// cannot be made is passed over.  With no name anywhere, `writer` is
// nullptr and `name` the last name tried.
TempFile create_temp_file(dos::NameResolver& names, const std::vector<std::string>& candidates);

// Deletes an article file that create_temp_file made, under the host path
// it was made at: that names it whatever else has come into its directory
// since, where a look-up the DOS way would find another program's file of
// the name in another letter case once this one is gone.
void remove_temp_file(dos::FileCalls& calls, const TempFile& file);

}  // namespace tolvan
