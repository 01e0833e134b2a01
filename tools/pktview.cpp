// pktview: shows the packets of packet files, one block per packet, and
// says whether each file is a run of whole packets.
//
//   pktview FILE...
//
// Exit status 0 when every file was read and holds whole packets only,
// 1 otherwise.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "common/packet_reader.h"

namespace {

// Puts main_type into words for the packet line; a value outside the four known types gives
// "unknown kind" rather than failing, so such a packet is still printed.
const char* kind(unsigned main_type) {
  switch (main_type) {
    case drell::kMailByNumber: return "mail to user number";
    case drell::kMailByName: return "mail to user name";
    case drell::kPostNumbered: return "post to numbered subtype";
    case drell::kPostNamed: return "post to named subtype";
    default: return "unknown kind";
  }
}

// A text shown with its control bytes escaped.
std::string shown(const std::string& text) {
  std::string out;
  // The unsigned type matters: with a signed char, bytes from 128 up would be negative, pass the c
  // < 32 test and be escaped. As it is they go out unchanged, while 0x1b becomes the four
  // characters \x1b.
  for (unsigned char c : text) {
    if (c == '\r') out += "\\r";
    else if (c == '\n') out += "\\n";
    else if (c < 32 || c == 127) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Prints one file and returns true only if it could be opened and run.whole is set. A payload that
// does not split is reported but leaves the result alone.
bool view(const char* name) {
  std::ifstream in(name, std::ios::binary);
  if (!in) {
    std::cout << name << ": cannot be read\n";
    return false;
  }
  std::ostringstream bytes;
  // An empty file sets failbit on bytes, because nothing was inserted, but str() still gives an
  // empty string and the split goes ahead.
  bytes << in.rdbuf();
  std::string file = bytes.str();
  drell::packet_run run = drell::split_packets(file);
  std::cout << name << ": " << run.packets.size() << " packet(s), " << file.size() << " bytes\n";
  for (const auto& p : run.packets) {
    const auto& h = p.header;
    std::cout << "  @" << p.offset << " type " << h.main_type << " (" << kind(h.main_type) << ")"
              << " to " << h.touser << "@" << h.tosys << " from " << h.fromuser << "@" << h.fromsys;
    if (h.main_type == drell::kPostNumbered) std::cout << " subtype " << h.minor_type;
    std::cout << " daten " << h.daten << " length " << h.length << "\n";
    // Comes before the well_formed test, so this text is printed even for a payload that does not
    // split.
    if (drell::has_addressing_text(h.main_type)) std::cout << "    " << (h.main_type == drell::kPostNamed ? "subtype: " : "name:    ") << shown(p.addressing) << "\n";
    if (!p.well_formed) {
      std::cout << "    payload does not split into its texts\n";
      continue;
    }
    std::cout << "    subject: " << shown(p.subject) << "\n"
              << "    from:    " << shown(p.sender) << "\n"
              << "    date:    " << shown(p.date) << "\n"
              << "    body:    " << p.body.size() << " bytes\n";
  }
  if (!run.whole) std::cout << "  " << run.trailing << " byte(s) after the last whole packet: not a run of whole packets\n";
  return run.whole;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cout << "usage: pktview FILE...\n";
    return 1;
  }
  bool ok = true;
  // view() stands left of && so that it runs for each argument; the other way round, the first
  // failure would short-circuit the remaining files.
  for (int i = 1; i < argc; ++i) ok = view(argv[i]) && ok;
  return ok ? 0 : 1;
}
