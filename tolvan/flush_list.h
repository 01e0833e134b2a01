// The packet files appended to while one data file is read.  They are all
// flushed to disk, with the directory of each one that was created, before
// the data file goes, so a crash can repeat articles but never lose them.
#pragma once

#include <map>
#include <string>

namespace tolvan {

class flush_list {
 public:
  // Notes a packet file: `name` as built, `host` as resolved.
  void add(const std::string& name, const std::string& host, bool created);
  // Flushes every noted file; on the first failure returns false with the
  // name (as built) of the file that could not be flushed.
  bool flush_all(std::string& failed_name) const;
  bool empty() const { return files_.empty(); }

 private:
  struct entry {
    std::string name;
    bool created = false;
  };
  std::map<std::string, entry> files_;  // by host path
};

}  // namespace tolvan
