#include "tolvan/newsgroup_map.h"

#include "common/fatal.h"
#include "common/format.h"
#include "common/text.h"
#include "platform/ascii.h"
#include "platform/console.h"
#include "platform/text_reader.h"

namespace tolvan {

std::string find_subtype(const std::string& path, std::string_view newsgroup) {
  const std::string name = path + "NEWS.LST";
  auto map = dos::TextReader::open(name);
  if (!map) {
    dos::print(drell::format("Could not open %s, not posting articles from\nnewsgroup %s.\n", name.c_str(),
                             std::string(newsgroup).c_str()));
    return "NONE";
  }
  std::string raw;
  while (map->read_line(raw, kMapLineLimit)) {
    std::string_view line = drell::c_text(raw);
    line = line.substr(0, line.find(';'));
    std::string_view::size_type blank = line.find(' ');
    if (blank == std::string_view::npos) continue;
    std::string_view subtype = line.substr(0, blank);
    std::string_view::size_type group = line.find_first_not_of(' ', blank);
    std::string_view text = group == std::string_view::npos ? std::string_view() : line.substr(group);
    if (!ascii::istarts_with(text, newsgroup)) continue;
    if (subtype.size() > kSubtypeWidth) {
      dos::print(drell::format("Subtype %s has too many characters, must be no more than 7.\n",
                               std::string(subtype).c_str()));
      return "NONE";
    }
    return std::string(subtype);
  }
  // A map that cannot be read to its end would drop the newsgroup without
  // a word, and its articles with the data file.
  if (map->failed()) drell::fail(drell::format("Could not read %s, exiting.\n", name.c_str()));
  return "NONE";
}

}  // namespace tolvan
