#include "tolvan/newsgroup_map.h"


#include "common/fatal.h"
#include "common/format.h"
#include "common/text.h"
#include "platform/ascii.h"
#include "platform/console.h"
#include "platform/text_reader.h"

namespace tolvan {

namespace {

// The subtype of a map line (a C text, as read) when its newsgroup text
// begins with `newsgroup`.  The line is taken apart where it lies.
bool entry_matches(std::string_view line, std::string_view newsgroup, std::string_view& subtype) {
  const char* p = line.data();
  const std::size_t size = line.size();
  // The subtype: up to the first blank, unless a ';' or a NUL ends the
  // line first.
  std::size_t b = 0;
  while (b < size && p[b] != ' ') {
    if (p[b] == ';' || p[b] == '\0') return false;
    ++b;
  }
  if (b == size) return false;
  std::size_t g = b + 1;
  while (g < size && p[g] == ' ') ++g;
  const std::size_t n = newsgroup.size();
  if (size - g < n) return false;
  // From the last character back: names of one hierarchy share their
  // beginnings, so the end tells them apart soonest.
  const char* text = p + g;
  for (std::size_t i = n; i-- > 0;) {
    if (ascii::upper(text[i]) != ascii::upper(newsgroup[i])) return false;
  }
  // A ';' or a NUL ends the line before the newsgroup's end.
  for (std::size_t i = 0; i < n; ++i) {
    if (text[i] == ';' || text[i] == '\0') return false;
  }
  subtype = std::string_view(p, b);
  return true;
}

}  // namespace

std::string find_subtype(const std::string& path, std::string_view newsgroup) {
  const std::string name = path + "NEWS.LST";
  static std::string storage;  // one buffer for every lookup of the run
  auto map = dos::TextReader::open(name, storage);
  if (!map) {
    dos::print(drell::format("Could not open %s, not posting articles from\nnewsgroup %s.\n", name.c_str(),
                             std::string(newsgroup).c_str()));
    return "NONE";
  }
  std::string_view line;
  while (map->next_line(line, kMapLineLimit)) {
    std::string_view subtype;
    if (!entry_matches(line, newsgroup, subtype)) continue;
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
