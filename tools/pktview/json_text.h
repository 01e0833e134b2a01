// JSON string literals for byte texts.
#pragma once

#include <string>
#include <string_view>

namespace pktview {

// `bytes` as a JSON string, quotes included, each byte standing for the
// character of the same number (0 to 255), so that a script gets the bytes
// back by encoding the string as Latin-1.  The result is plain ASCII:
// control bytes, DEL and bytes from 128 up are written as \u00XX escapes.
std::string json_string(std::string_view bytes);

// UTF-8 text as a JSON string, quotes included: control characters and DEL
// as \u00XX escapes, every other character as it stands.
std::string json_utf8(std::string_view utf8);

}  // namespace pktview
