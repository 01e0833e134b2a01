#include "tools/pktview/json_text.h"

#include <cstdio>

namespace pktview {

namespace {

// `c` as it goes into a JSON string: escaped when it is a quote, a
// backslash, a control byte or DEL (and, with `bytes_only`, any byte from
// 128 up), else as it stands.
void put(unsigned char c, bool bytes_only, std::string& out) {
  switch (c) {
    case '"':
      out += "\\\"";
      break;
    case '\\':
      out += "\\\\";
      break;
    case '\b':
      out += "\\b";
      break;
    case '\f':
      out += "\\f";
      break;
    case '\n':
      out += "\\n";
      break;
    case '\r':
      out += "\\r";
      break;
    case '\t':
      out += "\\t";
      break;
    default:
      if (c < 0x20 || c == 0x7F || (bytes_only && c > 0x7F)) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
        out += buf;
      } else {
        out += static_cast<char>(c);
      }
  }
}

}  // namespace

std::string json_string(std::string_view bytes) {
  std::string out = "\"";
  for (unsigned char c : bytes) put(c, true, out);
  out += '"';
  return out;
}

std::string json_utf8(std::string_view utf8) {
  std::string out = "\"";
  for (unsigned char c : utf8) put(c, false, out);
  out += '"';
  return out;
}

}  // namespace pktview
