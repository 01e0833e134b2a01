// The NEWS.LST lookup that searches the map as read, against the lookup
// that reads it line by line.  The input's first line is the newsgroup, the
// rest is written as NEWS.LST in a private program directory.
//
// Checked: the lookup with a memo kept from input to input, the lookup with
// the memo bypassed and the lookup line by line give the same subtype and
// print the same messages, and the memo answers as a fresh search: for the
// map, for the map with one byte changed or its last byte cut (where the
// input says), and for the map again.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "common/fatal.h"
#include "fuzz/fuzz_support.h"
#include "tolvan/newsgroup_map.h"
#include "tolvan/newsgroup_map_memo.h"
#include "tolvan/newsgroup_map_scan.h"

namespace {

// Standard output goes to a file of the private directory; what one
// lookup prints is read back from it.
const std::string& output_file() {
  static const std::string name = [] {
    std::string n = fuzz::private_dir() + "OUT";
    std::fflush(stdout);
    fuzz::check(std::freopen(n.c_str(), "w", stdout) != nullptr, "cannot send standard output to a file");
    return n;
  }();
  return name;
}

template <typename Lookup>
std::string lookup_printing(Lookup lookup, std::string& printed) {
  std::fflush(stdout);
  fuzz::check(::ftruncate(fileno(stdout), 0) == 0, "cannot empty the output file");
  std::rewind(stdout);
  std::string subtype;
  try {
    subtype = lookup();
  } catch (const drell::FatalError&) {
    fuzz::check(false, "the lookup stopped on a readable map");
  }
  std::fflush(stdout);
  printed = fuzz::read_back(output_file());
  return subtype;
}

// The memo's answer for `bytes` is a fresh search's.
void check_memo(tolvan::MapMemo& memo, std::string_view bytes, std::string_view newsgroup) {
  const tolvan::MapScan got = memo.scan(bytes, newsgroup);
  const tolvan::MapScan want = tolvan::scan_map(bytes, tolvan::WantedGroup(newsgroup));
  fuzz::check(got.found == want.found, "a remembered search and a fresh one differ in what they find");
  if (want.found) {
    fuzz::check(got.subtype == want.subtype, "a remembered search gives another subtype");
  } else {
    fuzz::check(got.resume == want.resume, "a remembered search resumes elsewhere");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  output_file();
  const std::string& path = fuzz::private_dir();
  std::string_view newsgroup, map;
  fuzz::split_first_line(fuzz::as_text(data, size), newsgroup, map);
  fuzz::write_whole(path + "NEWS.LST", map);

  // The memos keep what earlier inputs left in them.
  static tolvan::MapMemo run_memo;
  static tolvan::MapMemo memo;
  tolvan::MapMemo bypassed(true);
  std::string fast_out, plain_out, lines_out;
  const std::string fast = lookup_printing(
      [&] { return tolvan::find_subtype(fuzz::names(), path, newsgroup, run_memo); }, fast_out);
  const std::string plain = lookup_printing(
      [&] { return tolvan::find_subtype(fuzz::names(), path, newsgroup, bypassed); }, plain_out);
  const std::string lines = lookup_printing(
      [&] { return tolvan::find_subtype_by_lines(fuzz::names(), path, newsgroup); }, lines_out);
  fuzz::check(fast == lines && plain == lines, "the search and the lines give different subtypes");
  fuzz::check(fast_out == lines_out && plain_out == lines_out,
              "the search and the lines print different messages");

  // The input's last byte, read as a place and a byte, says how to change
  // the map.
  check_memo(memo, map, newsgroup);
  check_memo(memo, std::string(map), newsgroup);
  if (!map.empty()) {
    const auto edit = static_cast<unsigned char>(data[size - 1]);
    std::string changed(map);
    if (edit % 2 == 0) {
      changed[edit * 131U % changed.size()] ^= static_cast<char>(1U << (edit % 7));
    } else {
      changed.pop_back();
    }
    check_memo(memo, changed, newsgroup);
    check_memo(memo, map, newsgroup);
  }
  return 0;
}
