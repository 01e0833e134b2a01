// One packet file as pktview sees it: its packets and what is wrong with it.
#pragma once

#include <string>
#include <vector>

#include "common/packet_reader.h"

namespace pktview {

struct ExaminedFile {
  std::string name;   // as built from the argument
  std::string bytes;  // the whole file
  drell::PacketRun run;
  std::vector<std::vector<std::string>> faults;  // per packet, in order

  // A run of whole packets, every one of them well-formed.
  bool sound() const;
  std::size_t faulty_packets() const;
};

ExaminedFile examine(std::string name, std::string bytes);

// The kind of a main type in words ("mail to user name").
const char* kind_name(unsigned main_type);

// A text with its control bytes escaped (\r, \n, \xNN), for the listing.
std::string shown(const std::string& text);

}  // namespace pktview
