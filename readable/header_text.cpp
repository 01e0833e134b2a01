#include "readable/header_text.h"

#include "readable/charset.h"
#include "readable/encoded_words.h"
#include "readable/header.h"

namespace readable {
namespace {

std::string trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return std::string(s);
}

}  // namespace

std::string header_text(std::string_view value, std::string& notes) {
  return trimmed(decode_encoded_words(unfolded(value), notes));
}

std::string one_line(std::string_view text) {
  std::string out = eight_bit_to_utf8(text);
  for (char& c : out) {
    if (c == '\r' || c == '\n' || c == '\0' || c == '\t') c = ' ';
  }
  return out;
}

}  // namespace readable
