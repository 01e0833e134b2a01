// Names for the temporary article files: TMPn.$$$, n from 0 to 65534, the
// lowest under which no file exists yet (in any letter case), in the first
// candidate directory that takes a new file.  The candidates are the
// directory in TMP (when that is set), the temporary directory, and the
// current directory.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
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
  std::string prefix;                       // its directory as a name prefix
  unsigned number = 0;                      // the n of TMPn.$$$
};

// The names of a run.  The names taken in a directory are learnt from one
// reading of it, and the run keeps track of those it takes and frees
// itself; a name is then had by one exclusive create.  Only when that is
// refused (another program took the name meanwhile) is the directory read
// again.  A directory that cannot be read is tried name by name.
class TempNames {
 public:
  // Creates the lowest free TMPn.$$$ through `names` (never an existing
  // file); a candidate in which files cannot be made is passed over.  With
  // no name anywhere, `writer` is nullptr and `name` the last name tried.
  TempFile create(dos::NameResolver& names, const std::vector<std::string>& candidates);
  // Deletes an article file that create made, which frees its name.  It is
  // deleted under the host path it was made at, which names it whatever
  // else has come into its directory since: a look-up the DOS way would
  // find another program's file of the name in another letter case once
  // this one is gone.
  void remove(dos::FileCalls& calls, const TempFile& file);
  // Forgets what is known of every directory, as after the sweep.
  void forget() { dirs_.clear(); }

 private:
  struct Directory {
    bool known = false;        // the names taken were read
    std::string host_dir;      // the directory, resolved
    std::string stem;          // what the prefix has after its last separator
    std::set<unsigned> taken;  // the numbers taken
    unsigned lowest = 0;       // no number below it is free
  };
  static bool learn(dos::NameResolver& names, const std::string& prefix, Directory& d);
  static void take(Directory& d, unsigned n);
  static bool create_in(dos::NameResolver& names, const std::string& prefix, Directory& d, TempFile& file);
  std::map<std::string, Directory> dirs_;  // by prefix
};

}  // namespace tolvan
