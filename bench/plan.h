// What a run of tolvan does with a synthetic spool, as spool_gen writes it
// down for tolvan_floor: per data file (in name order) its article count,
// then per article its staged body size and its newsgroups, each with the
// kind of its map entry and the size of the payload texts of its packet.
#pragma once

#include <cstdint>

namespace bench {

enum GroupKind : std::uint8_t {
  kGroupNumbered,  // one lookup, posted
  kGroupNamed,     // two lookups, posted
  kGroupNone,      // two lookups, the entry says NONE
  kGroupUnmapped,  // two lookups through the whole map
};

#pragma pack(push, 1)
struct BatchRecord {
  std::uint32_t articles;
};
struct ArticleRecord {
  std::uint32_t staged;  // bytes of the staged body, line ends as CR LF
  std::uint8_t groups;
};
struct GroupRecord {
  std::uint8_t kind;
  std::uint16_t texts;  // payload bytes before the body
};
#pragma pack(pop)

}  // namespace bench
