/*
 * Turns the bytes of one file into packets plus a list of faults for each, and answers whether the
 * file as a whole is sound. examine() fills the struct that the printing code then reads, and
 * kind_name() and shown() supply the wording.
 */
#include "tools/pktview/examined_file.h"

#include <cstdio>

#include "common/packet_check.h"

namespace pktview {

bool ExaminedFile::sound() const { return run.whole && faulty_packets() == 0; }

// Counts packets, not faults: a packet with three faults adds 1.
std::size_t ExaminedFile::faulty_packets() const {
  std::size_t n = 0;
  for (const auto& f : faults) n += f.empty() ? 0 : 1;
  return n;
}

ExaminedFile examine(std::string name, std::string bytes) {
  ExaminedFile f;
  f.name = std::move(name);
  f.bytes = std::move(bytes);
  // Splits f.bytes, as the parameter has been moved from by now.
  f.run = drell::split_packets(f.bytes);
  // One entry per packet, even an empty one, keeps faults[i] matched to packets[i].
  for (const auto& p : f.run.packets) f.faults.push_back(drell::packet_faults(p));
  return f;
}

const char* kind_name(unsigned main_type) {
  switch (main_type) {
    case drell::kMailByNumber:
      return "mail to user number";
    case drell::kMailByName:
      return "mail to user name";
    case drell::kPostNumbered:
      return "post to numbered subtype";
    case drell::kPostNamed:
      return "post to named subtype";
    default:
      return "unknown kind";
  }
}

std::string shown(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c < 32 || c == 127) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace pktview
