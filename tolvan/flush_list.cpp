#include "tolvan/flush_list.h"

#include <set>

namespace tolvan {

void FlushList::add(const std::string& name, std::unique_ptr<dos::WrittenFile> file) {
  const dos::FileId id = file->id();
  auto it = files_.find(id);
  // A later descriptor of a file already held adds nothing to flush, unless
  // it is the one that created the file (and so its directory entry).
  if (it == files_.end() || (file->created() && !it->second.file->created())) {
    files_[id] = Entry{name, std::move(file)};
  }
}

bool FlushList::holds(const dos::FileId& id, bool created) const {
  auto it = files_.find(id);
  return it != files_.end() && (!created || it->second.file->created());
}

bool FlushList::flush_all(std::string& failed_name) {
  for (auto& [id, e] : files_) {
    if (!e.file->sync(false)) {
      failed_name = e.name;
      return false;
    }
  }
  std::set<std::string> directories;
  for (auto& [id, e] : files_) {
    if (!e.file->created() || !directories.insert(e.file->directory()).second) continue;
    if (!e.file->sync_directory()) {
      failed_name = e.name;
      return false;
    }
  }
  return true;
}

}  // namespace tolvan
