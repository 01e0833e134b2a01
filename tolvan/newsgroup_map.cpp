#include "tolvan/newsgroup_map.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "common/fatal.h"
#include "common/format.h"
#include "common/text.h"
#include "platform/ascii.h"
#include "platform/console.h"
#include "platform/text_reader.h"

namespace tolvan {

namespace {

constexpr std::uint64_t kFold = 0x2020202020202020ULL;

std::uint64_t word_at(const char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

// The newsgroup of a lookup, with what tells most map lines apart cheaply:
// its eight-byte words with bit 5 set in every byte.  Two bytes that are
// equal ignoring the case of ASCII letters are equal so, so words that
// differ so belong to texts that differ.
struct Wanted {
  explicit Wanted(std::string_view name) : name(name) {
    for (std::size_t i = 0; i + 8 <= name.size(); i += 8) folded.push_back(word_at(name.data() + i) | kFold);
    if (name.size() % 8 != 0 && name.size() > 8)
      folded.push_back(word_at(name.data() + name.size() - 8) | kFold);
  }
  // False when the n bytes at `text` cannot equal the name ignoring case.
  bool may_be(const char* text) const {
    const std::size_t n = name.size();
    if (n < 8) {
      for (std::size_t i = n; i-- > 0;) {
        if ((text[i] | 0x20) != (name[i] | 0x20)) return false;
      }
      return true;
    }
    std::size_t w = 0;
    for (std::size_t i = 0; i + 8 <= n; i += 8, ++w) {
      if ((word_at(text + i) | kFold) != folded[w]) return false;
    }
    return n % 8 == 0 || (word_at(text + n - 8) | kFold) == folded[w];
  }
  std::string_view name;
  std::vector<std::uint64_t> folded;
};

// The subtype of a map line (a C text, as read) when its newsgroup text
// begins with the newsgroup.  The line is taken apart where it lies.
bool entry_matches(std::string_view line, const Wanted& group, std::string_view& subtype) {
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
  const std::string_view newsgroup = group.name;
  const std::size_t n = newsgroup.size();
  if (size - g < n) return false;
  const char* text = p + g;
  if (!group.may_be(text)) return false;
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
  const Wanted group(newsgroup);
  std::string_view line;
  while (map->next_line(line, kMapLineLimit)) {
    std::string_view subtype;
    if (!entry_matches(line, group, subtype)) continue;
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
