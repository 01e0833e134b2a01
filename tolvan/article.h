// The header values of the article at hand.  They change only when their
// own header line is read, so an article that lacks one carries the value
// of the article before it, across data files and gateways.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tolvan {

constexpr std::size_t kGroupWidth = 127;  // one newsgroup name
constexpr std::size_t kMaxGroups = 50;    // names kept from a Newsgroups line

struct ArticleHeader {
  std::string fromname;
  std::string subject;
  std::string datestr;
  std::vector<std::string> newsgroups;  // numgroups = size
};

}  // namespace tolvan
