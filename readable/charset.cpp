#include "readable/charset.h"

#include <cerrno>
#include <stdexcept>

#include "readable/gmime_setup.h"

namespace readable {
namespace {

const iconv_t kNone = reinterpret_cast<iconv_t>(-1);
constexpr std::size_t kChunk = 4096;

// The length of the UTF-8 sequence that starts at `i`, 0 when none does.
std::size_t sequence_length(std::string_view s, std::size_t i) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  if (c < 0x80) return 1;
  std::size_t n;
  unsigned lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  if (b(i + 1) < lo || b(i + 1) > hi) return 0;
  for (std::size_t k = 2; k < n; ++k) {
    if (b(i + k) < 0x80 || b(i + k) > 0xBF) return 0;
  }
  return n;
}

// Runs `cd` over all of `in`, appending to `out`; an input sequence it
// cannot take is `skip(in, i)` bytes long and written as one '?'.
template <typename Skip>
void run_iconv(iconv_t cd, std::string_view in, std::string& out, Skip skip) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char buffer[kChunk];
  std::size_t i = 0;
  while (i < in.size()) {
    char* src = const_cast<char*>(in.data() + i);
    std::size_t left = in.size() - i;
    char* dst = buffer;
    std::size_t room = sizeof buffer;
    const std::size_t r = iconv(cd, &src, &left, &dst, &room);
    const int error = errno;
    out.append(buffer, static_cast<std::size_t>(dst - buffer));
    i = in.size() - left;
    if (r != static_cast<std::size_t>(-1) || error == E2BIG) continue;
    // EILSEQ or EINVAL: the sequence at i cannot be converted.
    out += '?';
    i += skip(in, i);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  char* dst = buffer;
  std::size_t room = sizeof buffer;
  iconv(cd, nullptr, nullptr, &dst, &room);
  out.append(buffer, static_cast<std::size_t>(dst - buffer));
}

std::size_t one_byte(std::string_view, std::size_t) { return 1; }

// A name from a message as it goes into a line on standard error: bytes
// other than printable ASCII as '?'.
std::string printable(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    if (c < ' ' || c > '~') c = '?';
  }
  return out;
}

// The notes about one message stay short, whatever it holds: each line is
// said once, and past a few lines the rest is left out, said once.
constexpr std::size_t kNotesLimit = 2048;
constexpr std::string_view kMoreNotes = "more notes about this message left out\n";

void note(std::string& notes, const std::string& line) {
  if (notes.find(line) != std::string::npos) return;
  if (notes.size() + line.size() <= kNotesLimit) {
    notes += line;
  } else if (!notes.ends_with(kMoreNotes)) {
    notes += kMoreNotes;
  }
}

std::size_t one_character(std::string_view s, std::size_t i) {
  const std::size_t n = sequence_length(s, i);
  return n == 0 ? 1 : n;
}

// Converts with a freshly opened iconv; false when `from` is unknown.
bool convert_from(std::string_view bytes, const std::string& from, std::string& out) {
  iconv_t cd = iconv_open("UTF-8", from.c_str());
  if (cd == kNone) return false;
  run_iconv(cd, bytes, out, one_byte);
  iconv_close(cd);
  return true;
}

}  // namespace

bool valid_utf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t n = sequence_length(bytes, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

bool is_ascii_name(std::string_view charset) {
  const std::string canonical = iconv_name(charset);
  return canonical == "US-ASCII" || canonical == "ASCII" || canonical == "ANSI_X3.4-1968";
}

std::string eight_bit_to_utf8(std::string_view bytes) {
  if (valid_utf8(bytes)) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 8);
  convert_from(bytes, "WINDOWS-1252", out);
  return out;
}

std::string to_utf8(std::string_view bytes, std::string_view charset, std::string& notes) {
  if (charset.empty() || is_ascii_name(charset)) return eight_bit_to_utf8(bytes);
  const std::string name = iconv_name(charset);
  if (name == "UTF-8" && valid_utf8(bytes)) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 8);
  if (!convert_from(bytes, name, out)) {
    note(notes, "unknown character set \"" + printable(charset) + "\", read as windows-1252\n");
    out.clear();
    convert_from(bytes, "WINDOWS-1252", out);
  }
  return out;
}

bool BbsCharset::open(const std::string& name) {
  if (cd_ != kNone) iconv_close(cd_);
  cd_ = name.empty() ? kNone : iconv_open((name + "//TRANSLIT").c_str(), "UTF-8");
  name_ = cd_ == kNone ? std::string() : name;
  return cd_ != kNone;
}

BbsCharset::~BbsCharset() {
  if (cd_ != kNone) iconv_close(cd_);
}

void BbsCharset::append(std::string_view utf8, std::string& out) { run_iconv(cd_, utf8, out, one_character); }

}  // namespace readable
