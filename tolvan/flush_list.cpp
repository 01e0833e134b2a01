#include "tolvan/flush_list.h"

#include "platform/append_file.h"

namespace tolvan {

void flush_list::add(const std::string& name, const std::string& host, bool created) {
  auto [it, fresh] = files_.try_emplace(host, entry{name, created});
  if (!fresh && created) it->second.created = true;
}

bool flush_list::flush_all(std::string& failed_name) const {
  for (const auto& [host, e] : files_) {
    if (!dos::sync_file(host) || (e.created && !dos::sync_directory_of(host))) {
      failed_name = e.name;
      return false;
    }
  }
  return true;
}

}  // namespace tolvan
