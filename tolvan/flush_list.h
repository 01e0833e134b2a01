// The packet files appended to while one data file is read.  They are all
// flushed to disk, with the directory of each one that was created, before
// the data file goes, so a crash can repeat articles but never lose them.
// Each file is flushed through a descriptor that wrote it, never opened
// again by name: the BBS may collect or rename a packet file at any moment,
// and a collected file is simply done.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/append_file.h"

namespace tolvan {

class FlushList {
 public:
  // Notes a packet file that a packet was written to: `name` as built.
  // One descriptor is kept per file.
  void add(const std::string& name, std::unique_ptr<dos::WrittenFile> file);
  // True when a descriptor of the file `id` is held already that leaves
  // nothing for another one to flush (`created`: that one created the file).
  bool holds(const dos::FileId& id, bool created) const;
  // Flushes every noted file, then once each directory in which one was
  // created; on the first failure returns false with the name (as built)
  // of the file that could not be flushed (or whose directory could not).
  bool flush_all(std::string& failed_name);
  bool empty() const { return files_.empty(); }

 private:
  struct Entry {
    std::string name;
    std::unique_ptr<dos::WrittenFile> file;
  };
  std::map<dos::FileId, Entry> files_;
};

}  // namespace tolvan
