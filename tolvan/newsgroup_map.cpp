#include "tolvan/newsgroup_map.h"

#include "common/fatal.h"
#include "common/format.h"
#include "platform/console.h"
#include "platform/text_reader.h"
#include "tolvan/newsgroup_map_scan.h"

namespace tolvan {

namespace {

// The result of the first line that serves the newsgroup.
std::string served(std::string_view subtype) {
  if (subtype.size() > kSubtypeWidth) {
    dos::print(drell::format("Subtype %s has too many characters, must be no more than 7.\n",
                             std::string(subtype).c_str()));
    return "NONE";
  }
  return std::string(subtype);
}

std::unique_ptr<dos::TextReader> open_map(dos::NameResolver& names, const std::string& name,
                                          std::string_view newsgroup) {
  auto map = dos::TextReader::open(names, name);
  if (!map) {
    dos::print(drell::format("Could not open %s, not posting articles from\nnewsgroup %s.\n", name.c_str(),
                             std::string(newsgroup).c_str()));
  }
  return map;
}

// The lines of the map from where the reader stands, one by one.
std::string by_lines(dos::TextReader& map, const WantedGroup& group, const std::string& name) {
  std::string_view line;
  while (map.next_line(line, kMapLineLimit)) {
    std::string_view subtype;
    if (entry_matches(line, group, subtype)) return served(subtype);
  }
  // A map that cannot be read to its end would drop the newsgroup without
  // a word, and its articles with the data file.
  if (map.failed()) drell::fail(drell::format("Could not read %s, exiting.\n", name.c_str()));
  return "NONE";
}

}  // namespace

std::string find_subtype(dos::NameResolver& names, const std::string& path, std::string_view newsgroup,
                         MapMemo& memo) {
  const std::string name = path + "NEWS.LST";
  auto map = open_map(names, name, newsgroup);
  if (!map) return "NONE";
  // The first read, searched as it lies (or the search of the same bytes
  // remembered); the line-by-line reading takes over where the search
  // cannot decide.
  const MapScan scan = memo.scan(map->untaken(), newsgroup);
  if (scan.found) return served(scan.subtype);
  map->skip_untaken(scan.resume);
  return by_lines(*map, WantedGroup(newsgroup), name);
}

std::string find_subtype_by_lines(dos::NameResolver& names, const std::string& path,
                                  std::string_view newsgroup) {
  const std::string name = path + "NEWS.LST";
  auto map = open_map(names, name, newsgroup);
  if (!map) return "NONE";
  return by_lines(*map, WantedGroup(newsgroup), name);
}

}  // namespace tolvan
