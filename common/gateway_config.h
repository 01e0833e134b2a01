// The [DRELL] section of TAMB.INI in the program directory: the LOGFILE
// switch and one GATEWAY line per configured gateway,
//
//   GATEWAY domain netdir spooldir tambnode uucpnode
//
// Every reader opens the file through the resolver it is given, reads it
// from its first line and closes it again; nothing is cached.  A reader that cannot open the file stops the
// program (FatalError).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/text.h"
#include "platform/dos_name.h"

namespace drell {

// One configured gateway.  Fields keep at most their widths in characters.
struct gateway_rec {
  static constexpr std::size_t kNodeWidth = 5;

  std::string domain;    // mail domain, as written, at most kTextWidth
  std::string netdir;    // BBS network directory: separator added, upper case
  std::string spooldir;  // UUCP spool directory: likewise
  std::string uucpnode;  // node of the gateway: fromsys of every packet (5th token)
  std::string tambnode;  // node the packets go to: tosys (4th token)
};

// Line read limits of the readers: one read takes at most this many
// characters, and the rest of a longer line is read as a line of its own,
// judged by its own first seven characters.  So a GATEWAY line longer than
// 126 characters loses its tail, and a tail that itself begins with
// "GATEWAY" counts as one more gateway.  read_ini reads 254 at a time and
// the GATEWAY readers 126: the limits differ on purpose, and lines are never
// read whole.
constexpr std::size_t kIniLineLimit = 254;
constexpr std::size_t kGatewayLineLimit = 126;

// Reads LOGFILE into `logging` (unchanged without a section header or a
// LOGFILE line after it).
void read_ini(dos::NameResolver& names, const std::string& path, std::uint16_t& logging);

// Logging is on while the flag is 1: sarvel then appends its delivery
// lines to DRELL.LOG, and tolvan prints its "Reading ... articles" lines.
// read_ini stores only 0 and 1, so a test for "not 0" would read the same
// today; both programs test for 1 here, so that they keep meaning one thing.
constexpr bool logging_on(std::uint16_t logging) { return logging == 1; }

// Loads into `gateway` the first GATEWAY line one of whose fields begins
// with `known`, ignoring case; the last GATEWAY line when none does; nothing
// when there is no GATEWAY line.  Stops the program without a section header.
void get_gateway(dos::NameResolver& names, const std::string& path, std::string_view known,
                 gateway_rec& gateway);

// The number of GATEWAY lines after the section header, up to the first
// line that begins with '['.
std::uint16_t count_gateways(dos::NameResolver& names, const std::string& path);

// Loads the i-th GATEWAY line (from 1; the first for i below 1) into
// `gateway`; leaves it as it was when there are fewer lines.
void get_gate(dos::NameResolver& names, const std::string& path, std::int16_t i, gateway_rec& gateway);

// Fills all five fields from one GATEWAY line as read.
void load_gateway_line(std::string_view line, gateway_rec& gateway);

}  // namespace drell
