#include "tolvan/newsgroup_map_memo.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace tolvan {

// Why a remembered scan is the scan of the bytes given.
//
// scan_map is a function of the bytes and the newsgroup alone: it keeps no
// state between calls but the processor's widths, which do not change in a
// run.  The memo keys its entries by the newsgroup exactly as given (no
// folding: lookups of the same name in another case are entries of their
// own), so an entry is the scan of its own newsgroup in the copy, the
// bytes it was worked out from.  A lookup takes it only where the bytes
// given agree with the copy on all that the scan depends on:
//
// - a found entry depends on its first decided_by bytes alone (the scan's
//   own account of decided_by): the bytes given must be at least that long
//   and equal the copy there;
// - a scan that hands over depends on every byte and on their number: the
//   bytes given must equal the copy in full.
//
// Then the scan of the bytes given is the remembered one, its subtype at
// the same offset.  Wherever that does not hold the scan is worked out
// afresh; where the bytes differ from the copy at all, every entry is
// forgotten first and the bytes given become the copy, so that every entry
// is always the scan of the copy.

static_assert((MapMemo::kSlots & (MapMemo::kSlots - 1)) == 0, "the slots are found by masking the hash");
static_assert(MapMemo::kMaxNames < 0xffff, "a slot holds an entry's index plus one");

std::uint16_t* MapMemo::slot_of(std::size_t hash, std::string_view newsgroup) {
  const auto low = static_cast<std::uint32_t>(hash);
  for (std::size_t i = hash & (kSlots - 1);; i = (i + 1) & (kSlots - 1)) {
    std::uint16_t& slot = slots_[i];
    if (slot == 0) return &slot;
    const Entry& e = entries_[slot - 1U];
    if (e.hash == low && name_of(e) == newsgroup) return &slot;
  }
}

bool MapMemo::holds(const Entry& entry, std::string_view bytes) const {
  if (entry.decided_by == 0) return bytes == copy();
  return bytes.size() >= entry.decided_by && std::memcmp(bytes.data(), copy_.data(), entry.decided_by) == 0;
}

void MapMemo::forget() {
  count_ = 0;
  names_size_ = 0;
  slots_.fill(0);
}

void MapMemo::remember(std::uint16_t* slot, std::size_t hash, std::string_view newsgroup, const MapScan& scan,
                       std::string_view bytes) {
  if (newsgroup.size() > kMaxNameBytes) return;  // scanned on every lookup
  if (count_ == kMaxNames || names_size_ + newsgroup.size() > kMaxNameBytes) {
    forget();
    slot = slot_of(hash, newsgroup);
  }
  Entry& e = entries_[count_++];
  e = Entry{};
  e.hash = static_cast<std::uint32_t>(hash);
  e.name_at = static_cast<std::uint32_t>(names_size_);
  e.name_size = static_cast<std::uint32_t>(newsgroup.size());
  if (scan.found) {
    e.subtype_at = static_cast<std::uint32_t>(scan.subtype.data() - bytes.data());
    e.subtype_size = static_cast<std::uint32_t>(scan.subtype.size());
    e.decided_by = static_cast<std::uint32_t>(scan.decided_by);  // past the newsgroup: never 0
  } else {
    e.resume = static_cast<std::uint32_t>(scan.resume);
  }
  std::copy(newsgroup.begin(), newsgroup.end(), names_.begin() + static_cast<std::ptrdiff_t>(names_size_));
  names_size_ += newsgroup.size();
  *slot = static_cast<std::uint16_t>(count_);
}

MapScan MapMemo::scan(std::string_view bytes, std::string_view newsgroup) {
  if (bytes.size() > kMaxBytes) return scan_map(bytes, WantedGroup(newsgroup));
  const std::size_t hash = std::hash<std::string_view>{}(newsgroup);
  std::uint16_t* slot = slot_of(hash, newsgroup);
  if (*slot != 0) {
    const Entry& e = entries_[*slot - 1U];
    if (holds(e, bytes)) {
      MapScan scan;
      scan.found = e.decided_by != 0;
      if (scan.found) scan.subtype = bytes.substr(e.subtype_at, e.subtype_size);
      scan.resume = e.resume;
      scan.decided_by = e.decided_by;
      return scan;
    }
  }
  // Not remembered for these bytes.  An entry of this newsgroup that does
  // not hold means they differ from the copy; so does none, unless they are
  // the copy itself.
  if (*slot != 0 || bytes != copy()) {
    forget();
    std::copy(bytes.begin(), bytes.end(), copy_.begin());
    copy_size_ = bytes.size();
    slot = slot_of(hash, newsgroup);
  }
  const MapScan scan = scan_map(bytes, WantedGroup(newsgroup));
  remember(slot, hash, newsgroup, scan, bytes);
  return scan;
}

}  // namespace tolvan
