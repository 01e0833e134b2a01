// Content-transfer-encodings undone: quoted-printable and base64.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace readable {

bool hex_digit(char c);
int hex_value(char c);

// Quoted-printable decoded: blanks at a line end dropped, soft line breaks
// joined, "=XX" in either letter case decoded, a '=' without two hex digits
// kept.  The bytes are appended to `out` when it is given; the decoded size
// is returned either way.
std::size_t decode_quoted_printable(std::string_view encoded, std::string* out);

// What a base64 body decoded to: its size, and where the fault is when
// decoding stopped at one.
struct Base64Result {
  std::size_t size = 0;
  // The start of the line that holds the fault: the encoded text from here
  // on follows as raw text.  npos when there was none.
  std::size_t raw_from = std::string_view::npos;
};

// A base64 body decoded: characters outside the alphabet are ignored;
// decoding stops at the first fault (data after the padding, a misplaced
// '=', a lone last character), keeping the whole groups of four before the
// fault's line.  Missing padding at the end is accepted.  The bytes are
// appended to `out` when it is given.
Base64Result decode_base64(std::string_view encoded, std::string* out);

// The text of a B encoded-word decoded, or nothing when it is bad base64
// (a character outside the alphabet, a misplaced '=', a lone last
// character, data after the padding).  Missing padding is accepted.
std::optional<std::string> decode_base64_word(std::string_view text);

}  // namespace readable
