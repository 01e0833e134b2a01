// Packets spelled out byte by byte, as the BBS reads them, for comparing
// packet files.
#pragma once

#include <cstdint>
#include <string>

#include "common/packet.h"

namespace test_support {

// The 24 bytes of a header.
inline std::string encoded(const drell::tambheader& h) {
  auto b = drell::encode_header(h);
  return std::string(b.data(), b.size());
}

inline std::string le16(unsigned v) {
  return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}
inline std::string le32(unsigned long v) { return le16(v & 0xFFFF) + le16((v >> 16) & 0xFFFF); }

// A packet with `daten` 0 and the given payload.
inline std::string packet_bytes(unsigned tosys, unsigned touser, unsigned fromsys, unsigned main_type,
                                unsigned minor_type, const std::string& payload) {
  return le16(tosys) + le16(touser) + le16(fromsys) + le16(0) + le16(main_type) + le16(minor_type) + le16(0) +
         le32(0) + le32(payload.size()) + le16(0) + payload;
}

// A mail packet (minor type 0) with `daten` 0, as the BBS reads it.
inline std::string mail_packet(unsigned tosys, unsigned touser, unsigned fromsys, unsigned main_type,
                               const std::string& payload) {
  return packet_bytes(tosys, touser, fromsys, main_type, 0, payload);
}

// A packet file with the `daten` of every packet checked to lie in
// [first, last] and then zeroed, so that it compares with packet_bytes.
std::string undated(std::string file, std::int64_t first, std::int64_t last);

}  // namespace test_support
