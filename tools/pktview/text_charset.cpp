#include "tools/pktview/text_charset.h"

#include <cerrno>

#include "platform/ascii.h"

namespace pktview {
namespace {

// The bytes of the UTF-8 character that begins with `lead` (1 for a byte
// that begins none).
std::size_t utf8_length(unsigned char lead) {
  if (lead >= 0xF0 && lead < 0xF8) return 4;
  if (lead >= 0xE0) return lead < 0xF0 ? 3 : 1;
  if (lead >= 0xC0) return 2;
  return 1;
}

// `in` through `cd`, every place iconv refuses written as one '?': one
// byte skipped when `step_utf8` is false, one UTF-8 character otherwise.
std::string run(iconv_t cd, std::string_view in, bool step_utf8) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  std::string out;
  char buf[4096];
  char* src = const_cast<char*>(in.data());
  std::size_t left = in.size();
  while (left > 0) {
    char* dst = buf;
    std::size_t room = sizeof buf;
    const std::size_t r = iconv(cd, &src, &left, &dst, &room);
    out.append(buf, static_cast<std::size_t>(dst - buf));
    if (r != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
    // EILSEQ, or EINVAL for a character cut off at the end.
    std::size_t skip = step_utf8 ? utf8_length(static_cast<unsigned char>(*src)) : 1;
    if (skip > left) skip = left;
    out += '?';
    src += skip;
    left -= skip;
  }
  char* dst = buf;
  std::size_t room = sizeof buf;
  iconv(cd, nullptr, nullptr, &dst, &room);
  out.append(buf, static_cast<std::size_t>(dst - buf));
  return out;
}

}  // namespace

bool is_utf8_name(std::string_view name) {
  std::string n;
  for (char c : name) {
    if (c != '-' && c != '_') n += ascii::upper(c);
  }
  return n == "UTF8";
}

TextCharset::~TextCharset() {
  if (to_utf8_ != kClosed) iconv_close(to_utf8_);
  if (from_utf8_ != kClosed) iconv_close(from_utf8_);
}

TextCharset::Opened TextCharset::open(const std::string& from, const std::string& to) {
  // A name is a set, never one with iconv's own suffixes ("//IGNORE").
  if (from.empty() || from.find('/') != std::string::npos) return Opened::kUnknownFrom;
  to_utf8_ = iconv_open("UTF-8", from.c_str());
  if (to_utf8_ == kClosed) return Opened::kUnknownFrom;
  if (!is_utf8_name(to)) {
    from_utf8_ = iconv_open((to + "//TRANSLIT").c_str(), "UTF-8");
    if (from_utf8_ == kClosed) return Opened::kUnknownTo;
  }
  return Opened::kOpen;
}

std::string TextCharset::convert(std::string_view bytes) {
  std::string utf8 = run(to_utf8_, bytes, false);
  if (from_utf8_ == kClosed) return utf8;
  return run(from_utf8_, utf8, true);
}

}  // namespace pktview
