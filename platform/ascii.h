// ASCII-only letter case, as the DOS programs compare and convert names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

namespace ascii {

constexpr char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string to_upper(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = upper(c);
  return r;
}

inline std::string to_lower(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = lower(c);
  return r;
}

// Equal ignoring the case of ASCII letters.
inline bool iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::string_view::size_type i = 0; i < a.size(); ++i) {
    if (upper(a[i]) != upper(b[i])) return false;
  }
  return true;
}

// `text` begins with `prefix`, ignoring the case of ASCII letters.  A text
// shorter than the prefix does not.
inline bool istarts_with(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && iequal(text.substr(0, prefix.size()), prefix);
}

// A prefix of 4 to 16 characters, tested as istarts_with tests it, by two
// loads of the text's first bytes rather than a character at a time.  A
// byte equals a letter of the prefix in either case exactly when, with its
// 0x20 bit set, it equals the letter in lower case (the bit is all that
// tells 'A'-'Z' from 'a'-'z', and no other byte gives a letter with it
// set); every other byte of the prefix is compared as it is.
class Prefix {
 public:
  explicit constexpr Prefix(std::string_view prefix) : size_(prefix.size()) {
    if (size_ < 4 || size_ > 16) throw std::length_error("a prefix of 4 to 16 characters");
    for (std::size_t i = 0; i < size_; ++i) {
      const char c = lower(prefix[i]);
      text_[i] = c;
      case_[i] = c >= 'a' && c <= 'z' ? 0x20 : 0;
    }
  }
  // `text` begins with the prefix, ignoring the case of ASCII letters.
  bool starts(std::string_view text) const {
    if (text.size() < size_) return false;
    if (size_ >= 8) return matches<std::uint64_t>(text, 0) && matches<std::uint64_t>(text, size_ - 8);
    return matches<std::uint32_t>(text, 0) && matches<std::uint32_t>(text, size_ - 4);
  }

 private:
  template <typename Word>
  bool matches(std::string_view text, std::size_t at) const {
    Word bytes, folded, want;
    std::memcpy(&bytes, text.data() + at, sizeof bytes);
    std::memcpy(&folded, case_ + at, sizeof folded);
    std::memcpy(&want, text_ + at, sizeof want);
    return (bytes | folded) == want;
  }

  std::size_t size_;
  char text_[16] = {};
  char case_[16] = {};
};

}  // namespace ascii
