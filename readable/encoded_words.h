// RFC 2047 encoded-words in a header value (Subject, From, a file name).
#pragma once

#include <string>
#include <string_view>

namespace readable {

// An unfolded header value as UTF-8: each well-formed encoded-word (B or Q,
// anywhere in the value) decoded from its charset, the white space between
// two adjacent words dropped, adjacent words of one charset decoded
// together, a CR, LF or NUL they decode to made a blank; malformed words
// stay as they stand.  The text outside the words takes the 8-bit rule, as
// a whole.  Unknown charsets are read as windows-1252, said in `notes`.
std::string decode_encoded_words(std::string_view value, std::string& notes);

}  // namespace readable
