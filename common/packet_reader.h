// Splits a packet file into its packets, for tests and for sysops' tools.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/packet.h"

namespace drell {

struct DecodedPacket {
  tambheader header;
  std::size_t offset = 0;  // where its header starts in the file
  std::string addressing;  // recipient or subtype name (main types 7, 26)
  std::string subject;
  std::string sender;
  std::string date;
  std::string body;
  bool well_formed = true;  // the payload splits by its layout
};

struct PacketRun {
  std::vector<DecodedPacket> packets;
  // The file is a run of whole packets: it ends right after the last
  // payload byte of its last packet.
  bool whole = true;
  std::size_t trailing = 0;  // bytes after the last whole packet
};

PacketRun split_packets(std::string_view file);

// The texts and body of one payload, by the layout of its main type.
void split_payload(std::string_view payload, DecodedPacket& packet);

}  // namespace drell
