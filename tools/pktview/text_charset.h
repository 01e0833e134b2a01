// Packet texts read in a named character set and shown in another.
#pragma once

#include <iconv.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace pktview {

class TextCharset {
 public:
  TextCharset() = default;
  ~TextCharset();
  TextCharset(const TextCharset&) = delete;
  TextCharset& operator=(const TextCharset&) = delete;

  enum class Opened { kOpen, kUnknownFrom, kUnknownTo };
  // Whether iconv converts from `from` and into `to`.
  Opened open(const std::string& from, const std::string& to);

  // `bytes` in the set `from` as text in the set `to`: a byte that is
  // invalid in `from` becomes one '?', and so does a character that `to`
  // lacks and that has no transliteration.
  std::string convert(std::string_view bytes);

 private:
  iconv_t to_utf8_ = kClosed;
  iconv_t from_utf8_ = kClosed;  // kClosed when `to` is UTF-8 itself
  static inline const iconv_t kClosed = reinterpret_cast<iconv_t>(static_cast<std::intptr_t>(-1));
};

// True for the names of UTF-8 that nl_langinfo gives ("UTF-8", "utf8").
bool is_utf8_name(std::string_view name);

}  // namespace pktview
