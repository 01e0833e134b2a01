#include "tolvan/newsgroup_map.h"

#include <cstring>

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
  std::size_t end = line.size();
  if (const void* nul = std::memchr(p, '\0', end)) end = static_cast<std::size_t>(static_cast<const char*>(nul) - p);
  if (const void* semi = std::memchr(p, ';', end)) end = static_cast<std::size_t>(static_cast<const char*>(semi) - p);
  const void* blank = std::memchr(p, ' ', end);
  if (blank == nullptr) return false;
  const std::size_t b = static_cast<std::size_t>(static_cast<const char*>(blank) - p);
  std::size_t g = b + 1;
  while (g < end && p[g] == ' ') ++g;
  const std::size_t n = newsgroup.size();
  if (end - g < n) return false;
  // The last character first: it tells most other newsgroups apart at once.
  if (n > 0 && ascii::upper(p[g + n - 1]) != ascii::upper(newsgroup[n - 1])) return false;
  if (!ascii::iequal(std::string_view(p + g, n), newsgroup)) return false;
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
