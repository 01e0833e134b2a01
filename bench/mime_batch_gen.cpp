// Writes one synthetic news batch of MIME articles, about MEGABYTES million
// bytes, to standard output, for timing the news drop's conversion:
//
//   mime_batch_gen MEGABYTES
//
// The articles are shaped like today's news and mail: plain ASCII without
// MIME lines, UTF-8 in quoted-printable with an encoded Subject and From,
// flowed Latin-1 text, a text part beside an HTML part in base64, and a
// text with a small base64 attachment.  The same argument always gives the
// same bytes.
#include <cstdint>
#include <string>

#include "bench/batch_main.h"
#include "bench/random.h"

namespace {

// All draws share this one fixed-seed sequence, so adding, dropping or moving a call of next
// changes what follows it.
bench::RandomSource chance(0x2545F4914F6CDD1DULL);
std::uint32_t next(std::uint32_t bound) { return chance.next(bound); }

// Words in UTF-8, some with letters beyond ASCII.
const char* const kWords[] = {"the",
                              "of",
                              "and",
                              "a",
                              "to",
                              "in",
                              "is",
                              "you",
                              "that",
                              "it",
                              "was",
                              "for",
                              "on",
                              "are",
                              "with",
                              "they",
                              "kernel",
                              "modem",
                              "batch",
                              "gateway",
                              "posting",
                              "thread",
                              "reply",
                              "question",
                              "answer",
                              "version",
                              "patch",
                              "release",
                              "driver",
                              "memory",
                              "packet",
                              "network",
                              "M\xc3\xbcnchen",
                              "Gr\xc3\xbc\xc3\x9f"
                              "e",
                              "Caf\xc3\xa9",
                              "\xc3\xa0",
                              "na\xc3\xafve",
                              "\xe2\x80\x93",
                              "\xe2\x80\x9equoted\xe2\x80\x9c",
                              "Stra\xc3\x9f"
                              "e",
                              "\xc3\xa9t\xc3\xa9",
                              "\xe2\x82\xac"
                              "5"};
constexpr std::uint32_t kWordCount = sizeof kWords / sizeof kWords[0];

// Joins words with single blanks until at_least bytes, not characters, are reached. The longest
// entry has 12 bytes, so words(60) ends between 60 and 72.
std::string words(std::size_t at_least) {
  std::string s;
  while (s.size() < at_least) {
    if (!s.empty()) s += ' ';
    s += kWords[next(kWordCount)];
  }
  return s;
}

std::string ascii_words(std::size_t at_least) {
  std::string s;
  while (s.size() < at_least) {
    if (!s.empty()) s += ' ';
    // Only the first 32 entries of kWords are pure ASCII; words with other letters must stay
    // behind them, or articles without MIME lines would carry 8-bit bytes.
    s += kWords[next(32)];
  }
  return s;
}

// Escapes '=' and bytes beyond ASCII, so that ü, C3 BC, comes out as =C3=BC. A blank before a line
// feed stays as it is, which works because no text passed in has one.
std::string quoted_printable(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  std::size_t column = 0;
  for (unsigned char c : text) {
    std::string piece;
    if (c == '\n') {
      out += '\n';
      column = 0;
      continue;
    }
    if (c == '=' || c >= 0x80) {
      piece = {'=', kHex[c >> 4], kHex[c & 15]};
    } else {
      piece = std::string(1, static_cast<char>(c));
    }
    // Leaves room for the '=' of the soft break, so a line has at most 76 characters. Pieces go in
    // whole: at column 73 an escape would reach 76, so it moves to the next line.
    if (column + piece.size() > 75) {
      out += "=\n";
      column = 0;
    }
    out += piece;
    column += piece.size();
  }
  return out;
}

// Missing bytes at the end count as zero bits and show as '='. "Ma" gives v = 4D6100, the indexes
// 19, 22 and 4, and so TWE=.
std::string base64(const std::string& data) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t column = 0;
  for (std::size_t i = 0; i < data.size(); i += 3) {
    std::uint32_t v = static_cast<unsigned char>(data[i]) << 16;
    if (i + 1 < data.size()) v |= static_cast<unsigned char>(data[i + 1]) << 8;
    if (i + 2 < data.size()) v |= static_cast<unsigned char>(data[i + 2]);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += i + 1 < data.size() ? kAlphabet[(v >> 6) & 63] : '=';
    out += i + 2 < data.size() ? kAlphabet[v & 63] : '=';
    column += 4;
    if (column >= 76) {
      out += '\n';
      column = 0;
    }
  }
  // Output that is not empty ends in a line feed, and article relies on it: the closing boundary
  // follows directly and must begin a line.
  if (column > 0) out += '\n';
  return out;
}

// UTF-8 text into Latin-1, for the characters that it has.
std::string latin1(const std::string& utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    // U+00C0 to U+00FF are C3 and a byte from 80 to BF in UTF-8, 0x40 below the Latin-1 code: ü is
    // C3 BC, and BC + 40 gives FC.
    if (c == 0xC3 && i + 1 < utf8.size()) {
      out += static_cast<char>(static_cast<unsigned char>(utf8[++i]) + 0x40);
    } else if (c >= 0x80) {
      // One '?' for the whole character: its continuation bytes are skipped, so the three bytes of
      // the euro sign leave a single mark.
      out += '?';
      while (i + 1 < utf8.size() && (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) == 0x80) ++i;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string paragraph_lines(std::uint32_t lines, bool ascii) {
  std::string s;
  for (; lines > 0; --lines) s += (ascii ? ascii_words(60) : words(60)) + "\n";
  return s;
}

// Ends without the blank line that closes a header, so that the caller can add MIME lines first. n
// makes the Message-ID differ from article to article.
std::string header(unsigned n, const std::string& from, const std::string& subject) {
  return "Path: hub!site" + std::to_string(next(500)) + "!user\nFrom: " + from + "\nNewsgroups: comp.group" +
         std::to_string(next(300)) + "\nSubject: " + subject + "\nMessage-ID: <" + std::to_string(n) +
         "@site.example>\nDate: Mon, 7 Jan 1991 09:05:03 GMT\n";
}

// kind picks the shape in twentieths: 8 plain, 5 quoted-printable, 3 flowed, 3 with HTML, 1 with
// an attachment. lines runs from 5 to 54.
std::string article(unsigned n) {
  const std::string user = "user" + std::to_string(next(5000)) + "@site.example";
  const std::uint32_t lines = 5 + next(50);
  const std::uint32_t kind = next(20);
  if (kind < 8) {  // plain ASCII, no MIME lines: most of news
    return header(n, user, ascii_words(30)) + "\n" + paragraph_lines(lines, true);
  }
  std::string subject_word;
  // An encoded word may hold no blank, so '_' stands for it. The Q encoding gives '?' a meaning
  // too, and quoted_printable escapes neither, so kWords must stay free of both.
  for (char c : quoted_printable(words(20))) subject_word += c == ' ' ? '_' : c == '\n' ? '_' : c;
  const std::string mime_header =
      header(n, "=?UTF-8?Q?J=C3=BCrgen_M=C3=BCller?= <" + user + ">", "=?UTF-8?Q?" + subject_word + "?=") +
      "MIME-Version: 1.0\n";
  // Drawn for every MIME shape; the flowed one makes its own text instead, yet these draws still
  // move the sequence on.
  const std::string text = paragraph_lines(lines, false);
  if (kind < 13) {
    return mime_header +
           "Content-Type: text/plain; charset=UTF-8\nContent-Transfer-Encoding: quoted-printable\n\n" +
           quoted_printable(text);
  }
  if (kind < 16) {
    std::string flowed;
    for (std::uint32_t p = 0; p < lines; p += 4) {
      // A blank before the line end marks a flowed line that continues; the fourth has none and
      // ends the paragraph. Paragraphs are made whole, so 5 lines become 8.
      for (int l = 0; l < 4; ++l) flowed += latin1(words(60)) + (l < 3 ? " \n" : "\n");
      flowed += "\n";
    }
    return mime_header +
           "Content-Type: text/plain; charset=ISO-8859-1; format=flowed\n"
           "Content-Transfer-Encoding: 8bit\n\n" +
           flowed;
  }
  if (kind < 19) {
    std::string html = "<html><head><style>p{margin:0}</style></head><body>";
    for (std::uint32_t p = 0; p < lines; p += 3) html += "<p>" + words(150) + "</p>\n";
    html += "<p><a href=\"https://site.example/\">our page</a></p></body></html>\n";
    return mime_header +
           "Content-Type: multipart/alternative; boundary=\"b1\"\n\n--b1\n"
           "Content-Type: text/plain; charset=UTF-8\nContent-Transfer-Encoding: quoted-printable\n\n" +
           quoted_printable(text) +
           "\n--b1\nContent-Type: text/html; charset=UTF-8\n"
           "Content-Transfer-Encoding: base64\n\n" +
           base64(html) + "--b1--\n";
  }
  std::string blob;
  // The size, 1000 to 8999 bytes, is drawn once before the loop, then one value for each byte.
  for (std::uint32_t i = 1000 + next(8000); i > 0; --i) blob += static_cast<char>(next(256));
  return mime_header +
         "Content-Type: multipart/mixed; boundary=\"m1\"\n\n--m1\n"
         "Content-Type: text/plain; charset=UTF-8\nContent-Transfer-Encoding: 8bit\n\n" +
         text +
         "\n--m1\nContent-Type: application/octet-stream; name=\"data.bin\"\n"
         "Content-Disposition: attachment; filename*=UTF-8''Gr%C3%BC%C3%9Fe.bin\n"
         "Content-Transfer-Encoding: base64\n\n" +
         base64(blob) + "--m1--\n";
}

}  // namespace

int main(int argc, char** argv) { return bench::batch_main(argc, argv, "mime_batch_gen", article); }
