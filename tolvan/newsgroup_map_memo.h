// The scans of NEWS.LST that a run has worked out, by newsgroup.  A run
// looks up the same few hundred newsgroups thousands of times in a map that
// does not change between lookups, so most lookups read exactly the bytes
// the lookup before read; the scan of those bytes for a newsgroup needs
// working out once.  The map is still read afresh by every lookup: the
// memo only answers for the bytes it is given, and an answer holds only
// where those bytes are the ones it was worked out from.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tolvan/newsgroup_map_scan.h"

namespace tolvan {

// The memo keeps all it holds in arrays of its own, sized once: a run's
// memo lives in static storage and takes nothing from the heap (a run asks
// the system for no more memory than without it), and a lookup allocates
// nothing.
class MapMemo {
 public:
  // The newsgroups remembered at most, and the bytes of their names; past
  // either, everything is forgotten and the memo starts again.
  static constexpr std::size_t kMaxNames = 2048;
  static constexpr std::size_t kMaxNameBytes = 64 * 1024;
  // The longest bytes remembered: a first read of the map (64 KB at most);
  // longer bytes are scanned afresh on every lookup.
  static constexpr std::size_t kMaxBytes = 64 * 1024;
  // Slots for twice the names remembered at most: probes stay short.
  static constexpr std::size_t kSlots = 2 * kMaxNames;

  // What scan_map(bytes, WantedGroup(newsgroup)) gives, the subtype a view
  // into `bytes`: remembered where `bytes` agree with the bytes it was
  // worked out from on all that it depends on, else worked out now (and
  // remembered, the bytes taken as the memo's new copy where they differ).
  MapScan scan(std::string_view bytes, std::string_view newsgroup);

  // The newsgroups remembered.
  std::size_t size() const { return count_; }

 private:
  // One scan worked out from the copy, its subtype and extent as offsets.
  struct Entry {
    std::uint32_t hash;     // the low bits of the name's hash
    std::uint32_t name_at;  // in names_
    std::uint32_t name_size;
    std::uint32_t subtype_at;  // found: the subtype
    std::uint32_t subtype_size;
    std::uint32_t resume;      // not found: where the lines are read from
    std::uint32_t decided_by;  // found: the bytes before this offset decide it; 0 not found
  };
  std::uint16_t* slot_of(std::size_t hash, std::string_view newsgroup);
  std::string_view name_of(const Entry& e) const { return {names_.data() + e.name_at, e.name_size}; }
  std::string_view copy() const { return {copy_.data(), copy_size_}; }
  bool holds(const Entry& entry, std::string_view bytes) const;
  void forget();
  void remember(std::uint16_t* slot, std::size_t hash, std::string_view newsgroup, const MapScan& scan,
                std::string_view bytes);

  std::array<char, kMaxBytes> copy_{};  // the bytes the entries were worked out from
  std::size_t copy_size_ = 0;
  std::array<Entry, kMaxNames> entries_{};  // in the order remembered
  std::size_t count_ = 0;
  std::array<std::uint16_t, kSlots> slots_{};  // by hash: 0 empty, else an index into entries_ plus one
  std::array<char, kMaxNameBytes> names_{};    // the names of the entries, one after another
  std::size_t names_size_ = 0;
};

}  // namespace tolvan
