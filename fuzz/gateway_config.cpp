// TAMB.INI as both importers read it: the LOGFILE switch, the number of
// GATEWAY lines, each line by its number and the line a mail domain picks.
// The input is written as TAMB.INI in a private program directory.
//
// Checked: logging is 0 or 1; every gateway field holds no NUL, CR or LF
// and keeps to its width; the directories are empty or end in a separator
// and hold no lower-case letter; looking up the first line's domain gives
// the first line back.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/fatal.h"
#include "common/gateway_config.h"
#include "common/text.h"
#include "fuzz/fuzz_support.h"

namespace {

// A record that no GATEWAY line can produce (NUL bytes cannot be read).
drell::gateway_rec untouched() {
  const std::string nul(1, '\0');
  return drell::gateway_rec{nul, nul, nul, nul, nul};
}

bool same(const drell::gateway_rec& a, const drell::gateway_rec& b) {
  return a.domain == b.domain && a.netdir == b.netdir && a.spooldir == b.spooldir &&
         a.uucpnode == b.uucpnode && a.tambnode == b.tambnode;
}

void check_directory(const std::string& dir) {
  fuzz::check(dir.empty() || dir.back() == '\\' || dir.back() == '/', "a directory without its separator");
  for (char c : dir) fuzz::check(c < 'a' || c > 'z', "a directory not upper-cased");
}

void check_gateway(const drell::gateway_rec& g) {
  for (const std::string* field : {&g.domain, &g.netdir, &g.spooldir, &g.uucpnode, &g.tambnode}) {
    fuzz::check(fuzz::one_line_text(*field), "a gateway field holds NUL, CR or LF");
    fuzz::check(fuzz::free_of(*field, " "), "a gateway field holds a blank");
  }
  fuzz::check(g.domain.size() <= drell::kTextWidth, "domain wider than its field");
  fuzz::check(g.uucpnode.size() <= drell::gateway_rec::kNodeWidth, "uucpnode wider than its field");
  fuzz::check(g.tambnode.size() <= drell::gateway_rec::kNodeWidth, "tambnode wider than its field");
  check_directory(g.netdir);
  check_directory(g.spooldir);
}

// Runs one reader; a fatal stop is allowed only for a missing section.
template <typename F>
bool runs(F f) {
  try {
    f();
    return true;
  } catch (const drell::FatalError& e) {
    fuzz::check(e.message == "Could not find [DRELL] section in TAMB.INI, exiting.\n",
                "a reader stopped on a readable TAMB.INI");
    return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& path = fuzz::private_dir();
  fuzz::write_whole(path + "TAMB.INI", fuzz::as_text(data, size));

  for (std::uint16_t start : {0, 1}) {
    std::uint16_t logging = start;
    runs([&] { drell::read_ini(fuzz::names(), path, logging); });
    fuzz::check(logging == 0 || logging == 1, "logging neither on nor off");
  }

  std::uint16_t count = 0;
  runs([&] { count = drell::count_gateways(fuzz::names(), path); });
  fuzz::check(count <= size / 8, "more GATEWAY lines than the file could hold");

  drell::gateway_rec first = untouched();
  for (int i = 0; i <= count + 1; ++i) {
    drell::gateway_rec g = untouched();
    runs([&] { drell::get_gate(fuzz::names(), path, static_cast<std::int16_t>(i), g); });
    if (i <= 1) {
      if (i == 1) fuzz::check(same(g, first), "gateway 0 and gateway 1 differ");
      first = g;
    }
    if (i >= 1 && i <= count) fuzz::check(!same(g, untouched()), "a counted GATEWAY line did not load");
    if (!same(g, untouched())) check_gateway(g);
  }

  for (std::string_view known :
       {std::string_view(), std::string_view("bbs"), std::string_view(first.domain)}) {
    drell::gateway_rec g = untouched();
    if (!runs([&] { drell::get_gateway(fuzz::names(), path, known, g); })) continue;
    if (!same(g, untouched())) check_gateway(g);
    if (!same(first, untouched()) && (known.empty() || known == first.domain)) {
      fuzz::check(same(g, first), "the first line's own domain does not pick the first line");
    }
  }
  return 0;
}
