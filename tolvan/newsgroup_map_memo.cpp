/*
 * Answers a newsgroup lookup from stored results while the map bytes stay the same, and runs
 * scan_map otherwise.
 */
#include "tolvan/newsgroup_map_memo.h"

namespace tolvan {

MapScan MapMemo::scan(std::string_view bytes, std::string_view newsgroup) {
  if (bypassed_) return scan_map(bytes, WantedGroup(newsgroup));
  if (bytes != bytes_) {
    answers_.clear();
    bytes_.assign(bytes);
  }
  if (const auto it = answers_.find(newsgroup); it != answers_.end()) {
    MapScan scan;
    scan.found = it->second.found;
    // This view points into the stored answer, not into `bytes`, so a later call that clears the
    // answers ends it.
    scan.subtype = it->second.subtype;
    scan.resume = it->second.resume;
    return scan;
  }
  if (answers_.size() >= kMaxNames) answers_.clear();
  const MapScan scan = scan_map(bytes, WantedGroup(newsgroup));
  answers_.emplace(newsgroup, Answer{scan.found, std::string(scan.subtype), scan.resume});
  return scan;
}

}  // namespace tolvan
