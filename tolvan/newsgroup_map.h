// NEWS.LST, the map from newsgroups to BBS subtypes, in the program
// directory.  One entry a line:
//
//   subtype  newsgroup   ; comment
//
// The subtype is the text before the first blank; the newsgroup text starts
// at the next word and runs to the end of the line.  The first line whose
// newsgroup text begins with the article's newsgroup (ignoring case) gives
// the subtype, so longer names go first.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/dos_name.h"
#include "tolvan/newsgroup_map_memo.h"

namespace tolvan {

// A map line is one read of at most 254 characters; the rest of a longer
// line is taken apart as a line of its own.
constexpr std::size_t kMapLineLimit = 254;
constexpr std::size_t kSubtypeWidth = 7;

// The subtype text of `newsgroup` (0 to 7 characters), or "NONE" when the
// map has no entry for it, the entry's subtype is too long, or the map
// cannot be opened; the last two are reported on standard output.  A map
// that fails to read stops the program (FatalError).  The map is read
// afresh on every call; `memo` holds the run's searches of it.
std::string find_subtype(dos::NameResolver& names, const std::string& path, std::string_view newsgroup,
                         MapMemo& memo);

// The same lookup read line by line all the way, with the same messages
// and the same file operations: what find_subtype does wherever its search
// of the bytes as read cannot decide, and what it is held to.
std::string find_subtype_by_lines(dos::NameResolver& names, const std::string& path,
                                  std::string_view newsgroup);

}  // namespace tolvan
