// Host network packets: a 24-byte header followed by `length` payload bytes.
//
//   offset  field       width
//    0      tosys       16    destination node
//    2      touser      16    destination user, 0 when named or a post
//    4      fromsys     16    originating node
//    6      fromuser    16    always 0
//    8      main_type   16    2, 7, 3 or 26
//   10      minor_type  16    subtype number (main type 3), else 0
//   12      list_len    16    always 0
//   14      daten       32    time the packet was made
//   18      length      32    payload bytes after the header
//   22      method      16    always 0
//
// Every number is stored least significant byte first.  A payload is the
// addressing text (main types 7 and 26) and the subject, each followed by a
// NUL byte, the sender and the date, each followed by CR LF, then the body.
// Packet files hold nothing but packets, one after the other.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace drell {

constexpr std::size_t kHeaderSize = 24;
constexpr std::size_t kLengthAt = 18;  // where the header holds `length`

// The largest body a packet is made for, in bytes: a message or an article
// whose body is larger is dropped ("Message too big, skipping.").
constexpr std::int64_t kMaxBody = 32000;

enum MainType : std::uint16_t {
  kMailByNumber = 2,
  kPostNumbered = 3,
  kMailByName = 7,
  kPostNamed = 26,
};

struct tambheader {
  std::uint16_t tosys = 0;
  std::uint16_t touser = 0;
  std::uint16_t fromsys = 0;
  std::uint16_t fromuser = 0;
  std::uint16_t main_type = 0;
  std::uint16_t minor_type = 0;
  std::uint16_t list_len = 0;
  std::uint32_t daten = 0;
  std::uint32_t length = 0;
  std::uint16_t method = 0;

  bool operator==(const tambheader&) const = default;
};

// The four kinds of packet that this system writes.
constexpr bool is_known_main_type(std::uint16_t main_type) {
  return main_type == kMailByNumber || main_type == kMailByName || main_type == kPostNumbered ||
         main_type == kPostNamed;
}

// A 16-bit and a 32-bit header field from its bytes, least significant
// byte first.
std::uint16_t get16(const char* bytes);
std::uint32_t get32(const char* bytes);

// The 24 bytes of a header.
std::array<char, kHeaderSize> encode_header(const tambheader& h);
// A header from its 24 bytes.
tambheader decode_header(const char* bytes);

// True for the main types whose payload opens with an addressing text.
constexpr bool has_addressing_text(std::uint16_t main_type) {
  return main_type == kMailByName || main_type == kPostNamed;
}

// The payload bytes before the body: the addressing text (only for main
// types 7 and 26) and the subject NUL-terminated, the sender and the date as
// lines.  `length` is the size of this plus the body's.
std::string payload_texts(std::uint16_t main_type, std::string_view addressing, std::string_view subject,
                          std::string_view sender, std::string_view date);

}  // namespace drell
