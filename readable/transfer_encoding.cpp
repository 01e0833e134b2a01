#include "readable/transfer_encoding.h"

#include <cstdint>

#include "readable/blanks.h"

namespace readable {
namespace {

// The value of a base64 character, -1 for '=', -2 for any other.
int base64_value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  if (c == '=') return -1;
  return -2;
}

// Base64 decoding by groups of four.
class Base64 {
 public:
  explicit Base64(std::string* out) : out_(out) {}

  // Takes one character of the alphabet (0 to 63) or '=' (-1); false at a
  // fault.
  bool take(int v) {
    if (padded_) return false;  // data after the padding
    if (v == -1) {
      if (count_ < 2) return false;  // a misplaced '='
      if (count_ == 2 && !first_pad_) {
        first_pad_ = true;
        return true;
      }
      emit();  // "xx==" or "xxx="
      padded_ = true;
      return true;
    }
    if (first_pad_) return false;  // "xx=x"
    group_ = (group_ << 6) | static_cast<std::uint32_t>(v);
    if (++count_ == 4) emit();
    return true;
  }

  // At the end: a group of two or three without its padding is accepted,
  // a lone character is a fault.
  bool finish() {
    if (count_ == 1) return false;
    if (count_ > 1) emit();
    return true;
  }

  std::size_t size() const { return size_; }

 private:
  void emit() {
    const int bytes = count_ - 1;
    const std::uint32_t bits = group_ << (6 * (4 - count_));
    if (out_ != nullptr) {
      const char b[3] = {static_cast<char>(bits >> 16), static_cast<char>(bits >> 8),
                         static_cast<char>(bits)};
      out_->append(b, static_cast<std::size_t>(bytes));
    }
    size_ += static_cast<std::size_t>(bytes);
    group_ = 0;
    count_ = 0;
    first_pad_ = false;
  }

  std::string* out_;
  std::uint32_t group_ = 0;
  int count_ = 0;
  bool first_pad_ = false;
  bool padded_ = false;
  std::size_t size_ = 0;
};

}  // namespace

bool hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

int hex_value(char c) {
  if (c <= '9') return c - '0';
  return (c | 0x20) - 'a' + 10;
}

std::size_t decode_quoted_printable(std::string_view encoded, std::string* out) {
  std::size_t size = 0;
  auto put = [&](std::string_view bytes) {
    if (out != nullptr) out->append(bytes);
    size += bytes.size();
  };
  std::size_t pos = 0;
  while (pos < encoded.size()) {
    std::size_t lf = encoded.find('\n', pos);
    const bool has_end = lf != std::string_view::npos;
    if (!has_end) lf = encoded.size();
    std::size_t end = lf;
    if (has_end && end > pos && encoded[end - 1] == '\r') --end;
    while (end > pos && blank(encoded[end - 1])) --end;  // blanks at the line end
    bool soft = false;
    if (end > pos && encoded[end - 1] == '=') {
      soft = true;
      --end;
    }
    std::string_view line = encoded.substr(pos, end - pos);
    std::size_t from = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i] != '=' || i + 2 >= line.size() || !hex_digit(line[i + 1]) || !hex_digit(line[i + 2]))
        continue;
      put(line.substr(from, i - from));
      const char byte = static_cast<char>(hex_value(line[i + 1]) * 16 + hex_value(line[i + 2]));
      put(std::string_view(&byte, 1));
      i += 2;
      from = i + 1;
    }
    put(line.substr(from));
    if (has_end && !soft) put("\n");
    pos = has_end ? lf + 1 : encoded.size();
  }
  return size;
}

Base64Result decode_base64(std::string_view encoded, std::string* out) {
  Base64 b64(out);
  Base64Result result;
  // Where the current line starts, and the size decoded before it; the same
  // for the line of the last character taken.
  struct LineMark {
    std::size_t start = 0, size = 0;
  } line, char_line;
  const std::size_t out_base = out != nullptr ? out->size() : 0;
  auto stop_at = [&](const LineMark& mark) {
    result.raw_from = mark.start;
    result.size = mark.size;
    if (out != nullptr) out->resize(out_base + mark.size);
    return result;
  };
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    const char c = encoded[i];
    if (c == '\n') {
      line = {i + 1, b64.size()};
      continue;
    }
    const int v = base64_value(c);
    if (v == -2) continue;
    char_line = line;
    if (!b64.take(v)) return stop_at(line);
  }
  if (!b64.finish()) return stop_at(char_line);  // a lone last character
  result.size = b64.size();
  return result;
}

std::optional<std::string> decode_base64_word(std::string_view text) {
  std::string out;
  Base64 b64(&out);
  for (char c : text) {
    const int v = base64_value(c);
    if (v == -2 || !b64.take(v)) return std::nullopt;
  }
  if (!b64.finish()) return std::nullopt;
  return out;
}

}  // namespace readable
