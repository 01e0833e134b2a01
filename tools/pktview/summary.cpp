/*
 * Counts an examined file's packets by kind and prints the totals on standard output, with the
 * range of their datens and what is wrong with the file. One pass over the packets gathers every
 * count before the first line is printed. The subtypes are tallied in ordered maps, so their lines
 * come out sorted by number or by name. The datens are printed raw and, through utc_time, as a
 * date.
 */
#include "tools/pktview/summary.h"

#include <chrono>
#include <cstdio>
#include <iostream>
#include <map>

namespace pktview {

std::string utc_time(std::uint32_t daten) {
  using namespace std::chrono;
  const sys_seconds t{seconds{daten}};
  // Seconds since 1970 are split at the day boundary, so the rest is always less than a day: 90000
  // gives day 1 and 3600 seconds, "1970-01-02 01:00:00 UTC".
  const sys_days day = floor<days>(t);
  const year_month_day ymd{day};
  const hh_mm_ss<seconds> hms{t - day};
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02u %02ld:%02ld:%02ld UTC", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<long>(hms.hours().count()), static_cast<long>(hms.minutes().count()),
                static_cast<long>(hms.seconds().count()));
  return buf;
}

void print_summary(const ExaminedFile& f, TextCharset* charset) {
  std::size_t by_name = 0, by_number = 0, other = 0;
  std::map<unsigned, std::size_t> numbered;
  std::map<std::string, std::size_t> named;
  std::uint32_t oldest = 0, newest = 0;
  for (const auto& p : f.run.packets) {
    const auto& h = p.header;
    switch (h.main_type) {
      case drell::kMailByName:
        ++by_name;
        break;
      case drell::kMailByNumber:
        ++by_number;
        break;
      case drell::kPostNumbered:
        ++numbered[h.minor_type];
        break;
      case drell::kPostNamed:
        ++named[p.addressing];
        break;
      default:
        ++other;
    }
    // The address comparison picks out the first packet, which sets both ends whatever its daten
    // is; without it oldest would stay at its initial 0. Datens 50, 20, 70 end as 20 and 70.
    if (&p == &f.run.packets.front() || h.daten < oldest) oldest = h.daten;
    if (&p == &f.run.packets.front() || h.daten > newest) newest = h.daten;
  }
  std::cout << f.name << ": " << f.run.packets.size() << " packet(s), " << f.bytes.size() << " bytes\n";
  std::cout << "  mails by name:   " << by_name << "\n"
            << "  mails by number: " << by_number << "\n";
  for (const auto& [subtype, n] : numbered)
    std::cout << "  posts to subtype " << subtype << ": " << n << "\n";
  // Keyed by the unconverted bytes: two names that convert to the same text still get a line each.
  for (const auto& [subtype, n] : named)
    std::cout << "  posts to subtype \"" << shown(charset ? charset->convert(subtype) : subtype)
              << "\": " << n << "\n";
  if (other > 0) std::cout << "  of unknown kind: " << other << "\n";
  // With no packets both ends are still 0 and would print as a date in 1970.
  if (!f.run.packets.empty()) {
    std::cout << "  oldest daten:    " << oldest << " (" << utc_time(oldest) << ")\n"
              << "  newest daten:    " << newest << " (" << utc_time(newest) << ")\n";
  }
  if (std::size_t n = f.faulty_packets(); n > 0) std::cout << "  not well-formed: " << n << " packet(s)\n";
  if (!f.run.whole) {
    std::cout << "  " << f.run.trailing
              << " byte(s) after the last whole packet: not a run of whole packets\n";
  }
}

}  // namespace pktview
