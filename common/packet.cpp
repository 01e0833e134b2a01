/*
 * Converts headers between tambheader and their stored bytes, and builds the texts that stand
 * between header and body. Bytes are moved singly by shifts, so neither the host's byte order nor
 * struct padding affects the result. encode_header and decode_header must keep the same offsets.
 */
#include "common/packet.h"

namespace drell {
namespace {

// Fields are stored least significant byte first.
void put16(char* p, std::uint16_t v) {
  // 0x0102 is stored as 02 01.
  p[0] = static_cast<char>(v & 0xFF);
  p[1] = static_cast<char>((v >> 8) & 0xFF);
}

void put32(char* p, std::uint32_t v) {
  p[0] = static_cast<char>(v & 0xFF);
  p[1] = static_cast<char>((v >> 8) & 0xFF);
  p[2] = static_cast<char>((v >> 16) & 0xFF);
  p[3] = static_cast<char>((v >> 24) & 0xFF);
}

}  // namespace

std::uint16_t get16(const char* p) {
  // Plain char may be signed; read that way, a byte of 0x80 or more would turn negative and spoil
  // the higher bits.
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  return static_cast<std::uint16_t>(u[0] | (u[1] << 8));
}

std::uint32_t get32(const char* p) {
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  // Widened before shifting, since a top byte of 0x80 or more shifted by 24 does not fit a signed
  // int.
  return static_cast<std::uint32_t>(u[0]) | (static_cast<std::uint32_t>(u[1]) << 8) |
         (static_cast<std::uint32_t>(u[2]) << 16) | (static_cast<std::uint32_t>(u[3]) << 24);
}

std::array<char, kHeaderSize> encode_header(const tambheader& h) {
  std::array<char, kHeaderSize> b{};
  put16(&b[0], h.tosys);
  put16(&b[2], h.touser);
  put16(&b[4], h.fromsys);
  put16(&b[6], h.fromuser);
  put16(&b[8], h.main_type);
  put16(&b[10], h.minor_type);
  put16(&b[12], h.list_len);
  put32(&b[14], h.daten);
  put32(&b[18], h.length);
  put16(&b[22], h.method);
  return b;
}

tambheader decode_header(const char* b) {
  tambheader h;
  h.tosys = get16(b + 0);
  h.touser = get16(b + 2);
  h.fromsys = get16(b + 4);
  h.fromuser = get16(b + 6);
  h.main_type = get16(b + 8);
  h.minor_type = get16(b + 10);
  h.list_len = get16(b + 12);
  h.daten = get32(b + 14);
  h.length = get32(b + 18);
  h.method = get16(b + 22);
  return h;
}

std::string payload_texts(std::uint16_t main_type, std::string_view addressing, std::string_view subject,
                          std::string_view sender, std::string_view date) {
  std::string out;
  // For the other main types `addressing` is ignored. Type 7 with "bob", "Hi", "al" and "1 Jan"
  // gives 4 + 3 + 4 + 7 = 18 bytes.
  if (has_addressing_text(main_type)) {
    out.append(addressing);
    out.push_back('\0');
  }
  out.append(subject);
  out.push_back('\0');
  out.append(sender);
  out.append("\r\n");
  out.append(date);
  out.append("\r\n");
  return out;
}

}  // namespace drell
