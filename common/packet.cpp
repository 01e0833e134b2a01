#include "common/packet.h"

#include <bit>
#include <cstring>

#include "common/byte_area.h"

namespace drell {
namespace {

// Fields are stored least significant byte first.  Where the machine keeps
// its integers that way too the bytes of a field are its bytes in memory,
// copied whole; elsewhere they are taken apart one by one.  Both give the
// same bytes.
constexpr bool kLittleEndian = std::endian::native == std::endian::little;

void put16(char* p, std::uint16_t v) {
  if constexpr (kLittleEndian) {
    std::memcpy(p, &v, sizeof v);
  } else {
    p[0] = static_cast<char>(v & 0xFF);
    p[1] = static_cast<char>((v >> 8) & 0xFF);
  }
}

void put32(char* p, std::uint32_t v) {
  if constexpr (kLittleEndian) {
    std::memcpy(p, &v, sizeof v);
  } else {
    p[0] = static_cast<char>(v & 0xFF);
    p[1] = static_cast<char>((v >> 8) & 0xFF);
    p[2] = static_cast<char>((v >> 16) & 0xFF);
    p[3] = static_cast<char>((v >> 24) & 0xFF);
  }
}

}  // namespace

std::uint16_t get16(const char* p) {
  if constexpr (kLittleEndian) {
    std::uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
  } else {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return static_cast<std::uint16_t>(u[0] | (u[1] << 8));
  }
}

std::uint32_t get32(const char* p) {
  if constexpr (kLittleEndian) {
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
  } else {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return static_cast<std::uint32_t>(u[0]) | (static_cast<std::uint32_t>(u[1]) << 8) |
           (static_cast<std::uint32_t>(u[2]) << 16) | (static_cast<std::uint32_t>(u[3]) << 24);
  }
}

std::array<char, kHeaderSize> encode_header(const tambheader& h) {
  std::array<char, kHeaderSize> b{};
  encode_header_into(b.data(), h);
  return b;
}

void encode_header_into(char* b, const tambheader& h) {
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
  assign_payload_texts(out, main_type, addressing, subject, sender, date);
  return out;
}

void assign_payload_texts(std::string& out, std::uint16_t main_type, std::string_view addressing,
                          std::string_view subject, std::string_view sender, std::string_view date) {
  out.clear();
  append_payload_texts(out, main_type, addressing, subject, sender, date);
}

void append_payload_texts(std::string& out, std::uint16_t main_type, std::string_view addressing,
                          std::string_view subject, std::string_view sender, std::string_view date) {
  const std::size_t at = out.size();
  out.resize(at + payload_texts_size(main_type, addressing, subject, sender, date));
  put_payload_texts(out.data() + at, main_type, addressing, subject, sender, date);
}

std::size_t payload_texts_size(std::uint16_t main_type, std::string_view addressing, std::string_view subject,
                               std::string_view sender, std::string_view date) {
  return (has_addressing_text(main_type) ? addressing.size() + 1 : 0) + subject.size() + 1 + sender.size() +
         2 + date.size() + 2;
}

char* put_payload_texts(char* p, std::uint16_t main_type, std::string_view addressing,
                        std::string_view subject, std::string_view sender, std::string_view date) {
  // A copy of each part in place, rather than an append (and its room
  // check) per part and per terminator.
  if (has_addressing_text(main_type)) {
    p = put_bytes(p, addressing);
    *p++ = '\0';
  }
  p = put_bytes(p, subject);
  *p++ = '\0';
  p = put_bytes(p, sender);
  *p++ = '\r';
  *p++ = '\n';
  p = put_bytes(p, date);
  *p++ = '\r';
  *p++ = '\n';
  return p;
}

}  // namespace drell
