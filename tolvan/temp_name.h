// Names for the temporary article files: TMPn.$$$, n from 0 to 65534, the
// lowest under which no file exists yet (in any letter case), in the first
// candidate directory that takes a new file.  The candidates are the
// directory in TMP (when that is set), the temporary directory, and the
// current directory.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/text_writer.h"

namespace tolvan {

constexpr unsigned kLastTempNumber = 65534;

// The candidate directories in the order they are tried.
std::vector<std::string> temp_candidates(const std::optional<std::string>& tmp_env,
                                         const std::string& tempdir);

// A run's candidate directories, fixed once made: the stager of a batch
// has names made from them article after article, and the names tell
// them from the set they had last by a serial number alone, with no
// comparison of their texts per article.  Two sets made apart have
// different numbers even when their texts are equal.
class TempCandidates {
 public:
  explicit TempCandidates(std::vector<std::string> dirs);
  const std::vector<std::string>& dirs() const { return dirs_; }
  std::uint64_t serial() const { return serial_; }

 private:
  std::vector<std::string> dirs_;
  std::uint64_t serial_;
};

struct TempFile {
  std::string name;                         // full name as built
  std::unique_ptr<dos::TextWriter> writer;  // nullptr when no name could be had
  std::string host;                         // where it was made
  std::string prefix;                       // its directory as a prefix (set by create)
  unsigned number = 0;                      // the n of TMPn.$$$
  // Which of its maker's directories holds it, for the delete: the
  // candidate's place, valid while the maker and its `generation` are
  // the ones that made it.
  const void* maker = nullptr;
  std::uint64_t generation = 0;
  std::size_t slot = 0;
  // The names built that `name` and `host` are copies of (0: none), so
  // that a file made under the same number as the last one keeps them.
  std::uint64_t names_built = 0;
};

// The names of a run.  The lowest free name of a directory is known
// without trying every taken one: one reading of the directory tells the
// names taken there, and the run keeps track of those it takes and frees
// itself.  A name is then had by one exclusive create; only when that is
// refused (another program took the name meanwhile) is the directory read
// again.  A directory that cannot be read is tried name by name.
class TempNames {
 public:
  TempNames() = default;
  // Not copied: a copy's directories_ would point into the original's map.
  TempNames(const TempNames&) = delete;
  TempNames& operator=(const TempNames&) = delete;
  TempNames(TempNames&&) = default;  // a map moved keeps its entries where they are
  TempNames& operator=(TempNames&&) = default;

  // Creates the lowest free TMPn.$$$ (never an existing file); a candidate
  // in which files cannot be made is passed over.  With no name anywhere,
  // `writer` is nullptr and `name` the last name tried.
  TempFile create(const std::vector<std::string>& candidates);
  // The same into `file`, whose texts keep their buffers from one article
  // to the next.
  void create(const std::vector<std::string>& candidates, TempFile& file);
  // The same from a fixed set: its texts are looked at only when it is
  // another set than the last call's.
  void create(const TempCandidates& candidates, TempFile& file);
  // Deletes an article file that create made, which frees its name.
  void remove(const TempFile& file);
  // Forgets what is known of every directory, as after the sweep.
  void forget() {
    dirs_.clear();
    directories_.assign(directories_.size(), nullptr);
    ++generation_;
  }

 private:
  struct Directory {
    bool known = false;       // the names taken were read
    std::string host_dir;     // the directory, resolved
    std::string stem;         // what the prefix has after its last separator
    std::vector<bool> taken;  // by number
    unsigned lowest = 0;      // no number below it is free
    // The name and host path of the number built last: the next article
    // file takes the same number as a rule (the one before it was posted
    // and deleted), and its names are then copied, not built again.
    unsigned built = kLastTempNumber + 1;  // none
    std::string built_name, built_host;
    std::uint64_t built_serial = 0;  // told apart from every other names built
  };
  // The names of number `n` in `d` (whose prefix is `prefix`) put into `file`.
  static void set_names(const std::string& prefix, Directory& d, unsigned n, TempFile& file);
  static bool learn(const std::string& prefix, Directory& d);
  static void take(Directory& d, unsigned n);
  // The candidates as name prefixes, worked out again only when the
  // candidates differ from the last call's.
  void prefixes(const std::vector<std::string>& candidates);
  // create() once prefixes_ holds the candidates'.
  void create_in_prefixes(TempFile& file);
  std::map<std::string, Directory> dirs_;  // by prefix
  std::vector<std::string> candidates_, prefixes_;
  // The serial number of the fixed set that prefixes_ was last worked out
  // from or checked against; 0: none (candidates given as texts since).
  std::uint64_t serial_ = 0;
  // The entry of dirs_ for each of prefixes_, once looked up (entries of a
  // map stay where they are until it is cleared).
  std::vector<Directory*> directories_;
  // Moves on whenever directories_ is cleared or its places take other
  // prefixes: a file made before then is looked up by its prefix.
  std::uint64_t generation_ = 0;
  // The directory that `file` was made in, when it is still known.  The
  // place the file was made from holds the entry of its prefix still when
  // nothing has been cleared or reworked since: found without a search of
  // the map by its name.
  Directory* directory_of(const TempFile& file) {
    if (file.maker == this && file.generation == generation_ && file.slot < directories_.size() &&
        directories_[file.slot] != nullptr) {
      return directories_[file.slot];
    }
    return directory_by_prefix(file);
  }
  // The same found by the file's prefix.
  Directory* directory_by_prefix(const TempFile& file);
};

// One name, from a fresh look at the candidates.
TempFile create_temp_file(const std::vector<std::string>& candidates);

}  // namespace tolvan
