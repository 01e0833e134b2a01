/*
 * Decodes a header value in two passes. The first collects the well-formed words in order, each
 * with its bytes still in its own charset. The second copies the text between them and converts
 * each run of adjacent words of one charset in a single call to to_utf8. The places kept in each
 * word tie the passes together: `from` marks where the value has been dealt with so far.
 */
#include "readable/encoded_words.h"

#include <optional>
#include <vector>

#include "platform/ascii.h"
#include "readable/blanks.h"
#include "readable/charset.h"
#include "readable/transfer_encoding.h"

namespace readable {
namespace {

struct Word {
  std::size_t begin, end;  // the word's place in the value
  std::string charset;     // without an RFC 2231 language
  std::string bytes;       // decoded, still in the charset
};

std::optional<std::string> decode_q(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '_') {
      out += ' ';
    } else if (c == '=') {
      // Both digits must lie inside the text, so "=4" at its end makes the whole word malformed;
      // "=E9" gives 14 * 16 + 9 = 233.
      if (i + 2 >= text.size() || !hex_digit(text[i + 1]) || !hex_digit(text[i + 2])) return std::nullopt;
      out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

// The encoded-word that starts at `at` ("=?"), when it is well formed.
std::optional<Word> word_at(std::string_view value, std::size_t at) {
  // In "=?utf-8?Q?a_b?=" at 0, q1 is 7, the encoding stands at 8, the text runs from 10 up to q3
  // at 13, and the word ends at 15, one past its last '='.
  std::size_t i = at + 2;
  const std::size_t q1 = value.find('?', i);
  if (q1 == std::string_view::npos || q1 == i) return std::nullopt;
  std::string_view charset = value.substr(i, q1 - i);
  if (q1 + 2 >= value.size() || value[q1 + 2] != '?') return std::nullopt;
  const char encoding = value[q1 + 1];
  const std::size_t text_begin = q1 + 3;
  const std::size_t q3 = value.find('?', text_begin);
  if (q3 == std::string_view::npos || q3 + 1 >= value.size() || value[q3 + 1] != '=') return std::nullopt;
  const std::string_view text = value.substr(text_begin, q3 - text_begin);
  // A blank or line end anywhere from "=?" to "?=" makes the word malformed, even inside the
  // encoded text.
  for (char c : value.substr(at, q3 + 2 - at)) {
    if (blank(c) || c == '\r' || c == '\n') return std::nullopt;
  }
  const std::size_t star = charset.find('*');
  // "utf-8*en" names the set "utf-8"; a name with nothing before the star is refused below.
  if (star != std::string_view::npos) charset = charset.substr(0, star);
  if (charset.empty()) return std::nullopt;
  std::optional<std::string> bytes;
  if (encoding == 'B' || encoding == 'b') {
    bytes = decode_base64_word(text);
  } else if (encoding == 'Q' || encoding == 'q') {
    bytes = decode_q(text);
  }
  if (!bytes) return std::nullopt;
  return Word{at, q3 + 2, std::string(charset), std::move(*bytes)};
}

// True for an empty gap too, so words that touch count as adjacent.
bool only_blanks(std::string_view s) {
  for (char c : s) {
    if (!blank(c)) return false;
  }
  return true;
}

}  // namespace

std::string decode_encoded_words(std::string_view value, std::string& notes) {
  std::vector<Word> words;
  for (std::size_t at = value.find("=?"); at != std::string_view::npos; at = value.find("=?", at)) {
    if (std::optional<Word> word = word_at(value, at)) {
      at = word->end;
      words.push_back(std::move(*word));
    } else {
      // Steps past the '=' alone, so that a word starting inside the refused stretch is still
      // found.
      at += 1;
    }
  }
  // The text outside the words, judged once.
  std::string outside;
  std::size_t from = 0;
  for (const Word& w : words) {
    outside.append(value.substr(from, w.begin - from));
    from = w.end;
  }
  outside.append(value.substr(from));
  const bool outside_utf8 = valid_utf8(outside);
  auto plain = [&](std::string_view text, std::string& out) {
    out += outside_utf8 ? std::string(text) : eight_bit_to_utf8(text);
  };

  std::string out;
  from = 0;
  for (std::size_t k = 0; k < words.size();) {
    plain(value.substr(from, words[k].begin - from), out);
    // A run of adjacent words of one charset, decoded as one.
    std::string bytes = words[k].bytes;
    // The bytes are joined before conversion because a character may be split between words: =C3
    // in one and =A9 in the next make one UTF-8 letter, but converted apart they would give two
    // '?'.
    std::size_t last = k;
    while (last + 1 < words.size() &&
           only_blanks(value.substr(words[last].end, words[last + 1].begin - words[last].end)) &&
           ascii::iequal(words[last + 1].charset, words[k].charset)) {
      ++last;
      bytes += words[last].bytes;
    }
    std::string text = to_utf8(bytes, words[k].charset, notes);
    // A decoded line end would otherwise break the header line in two.
    for (char& c : text) {
      if (c == '\r' || c == '\n' || c == '\0') c = ' ';
    }
    out += text;
    from = words[last].end;
    k = last + 1;
    // White space up to an adjacent word of another charset is dropped too.
    if (k < words.size() && only_blanks(value.substr(from, words[k].begin - from))) from = words[k].begin;
  }
  plain(value.substr(from), out);
  return out;
}

}  // namespace readable
