/*
 * Looks a recipient up in ALIASES, reading in file order and stopping at the first key that
 * matches.
 */
#include "sarvel/alias.h"

#include "common/text.h"
#include "platform/ascii.h"
#include "platform/text_reader.h"

namespace sarvel {

std::string get_alias(dos::NameResolver& names, const std::string& path, std::string_view s) {
  auto in = dos::TextReader::open(names, path + "ALIASES");
  if (!in) return std::string();
  std::string raw;
  while (in->read_line(raw, kAliasLineLimit)) {
    std::string_view words[2];
    std::size_t n = 0;
    drell::split_tokens(drell::c_text(raw), " ", 2, [&](std::string_view w) { words[n++] = w; });
    // The key need only begin the recipient, so an earlier "jo" takes "john" before a "john" line
    // below it is reached.
    if (n == 0 || !ascii::istarts_with(s, words[0])) continue;
    return drell::fit(ascii::to_upper(drell::cut_line_end(words[1])), drell::kTextWidth);
  }
  return std::string();
}

}  // namespace sarvel
