/*
 * Turns raw header values and other text into UTF-8 strings; header_text trims last, so blanks
 * that decoding brings to either end go too.
 */
#include "readable/header_text.h"

#include "readable/blanks.h"
#include "readable/charset.h"
#include "readable/encoded_words.h"
#include "readable/header.h"

namespace readable {

std::string header_text(std::string_view value, std::string& notes) {
  return std::string(trimmed(decode_encoded_words(unfolded(value), notes)));
}

std::string one_line(std::string_view text) {
  std::string out = eight_bit_to_utf8(text);
  for (char& c : out) {
    if (c == '\r' || c == '\n' || c == '\0' || c == '\t') c = ' ';
  }
  return out;
}

}  // namespace readable
