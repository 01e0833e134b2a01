// The ALIASES lookup.  The input's first line is the recipient, the rest is
// written as ALIASES in a private program directory.
//
// Checked: the target keeps to its width, holds no NUL, CR, LF or blank
// and no lower-case letter, and is empty when no line could match.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/text.h"
#include "fuzz/fuzz_support.h"
#include "sarvel/alias.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& path = fuzz::private_dir();
  std::string_view recipient, aliases;
  fuzz::split_first_line(fuzz::as_text(data, size), recipient, aliases);
  fuzz::write_whole(path + "ALIASES", aliases);

  const std::string target = sarvel::get_alias(fuzz::names(), path, recipient);
  fuzz::check(target.size() <= drell::kTextWidth, "a target wider than its field");
  fuzz::check(fuzz::one_line_text(target) && fuzz::free_of(target, " "),
              "a target holds NUL, CR, LF or a blank");
  for (char c : target) fuzz::check(c < 'a' || c > 'z', "a target not upper-cased");
  if (aliases.find(' ') == std::string_view::npos)
    fuzz::check(target.empty(), "a target from a file without blanks");
  return 0;
}
