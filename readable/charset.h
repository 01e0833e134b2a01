// Character sets: any text into UTF-8, and UTF-8 into the BBS's set.
#pragma once

#include <iconv.h>

#include <cstdint>

#include <string>
#include <string_view>

namespace readable {

// True when the bytes are valid UTF-8.
bool valid_utf8(std::string_view bytes);

// True for a set that declares nothing beyond ASCII (us-ascii and its
// aliases): its 8-bit bytes take the 8-bit rule.
bool is_ascii_name(std::string_view charset);

// Bytes without a declared set as UTF-8: as they stand when they are valid
// UTF-8, else read as windows-1252.
std::string eight_bit_to_utf8(std::string_view bytes);

// Bytes in `charset` as UTF-8, each byte invalid in the set written as one
// '?'.  An empty or ASCII name takes the 8-bit rule; a set iconv does not
// know is read as windows-1252, and a line saying so is appended to `notes`
// (once, and only while `notes` is short: a message cannot flood them).
std::string to_utf8(std::string_view bytes, std::string_view charset, std::string& notes);

// The BBS's character set: UTF-8 converted into it as glibc's //TRANSLIT
// does, '?' where no transliteration exists.
class BbsCharset {
 public:
  // False (and nothing opened) when iconv does not know `name`.
  bool open(const std::string& name);
  ~BbsCharset();
  BbsCharset() = default;
  BbsCharset(const BbsCharset&) = delete;
  BbsCharset& operator=(const BbsCharset&) = delete;

  bool is_open() const { return cd_ != reinterpret_cast<iconv_t>(static_cast<std::intptr_t>(-1)); }
  // The name as it was given (as TAMB.INI spells it).
  const std::string& name() const { return name_; }
  // Valid UTF-8 in the BBS's set, appended to `out`; throws
  // std::logic_error when the set is not open.
  void append(std::string_view utf8, std::string& out);

 private:
  std::string name_;
  iconv_t cd_ = reinterpret_cast<iconv_t>(static_cast<std::intptr_t>(-1));
};

}  // namespace readable
