// RFC 2047 encoded-words in Subject and From, with the rules of their
// fringes: malformed words, adjacency, padding, control bytes, 8-bit text.
#include "readable/header_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
  const char* value;
  const char* expected;  // UTF-8
};

std::string decoded(const std::string& value) {
  std::string notes;
  std::string out = readable::header_text(value, notes);
  EXPECT_EQ(notes, "") << value;
  return out;
}

TEST(EncodedWords, BAndQInAnyCharset) {
  const Case cases[] = {
      {" =?UTF-8?B?R3LDvMOfZQ==?=\n",
       "Gr\xc3\xbc\xc3\x9f"
       "e"},
      {"=?utf-8?b?R3LDvMOfZQ==?=",
       "Gr\xc3\xbc\xc3\x9f"
       "e"},
      {"=?UTF-8?Q?J=C3=BCrgen_M=C3=BCller?= <jm@example.de>", "J\xc3\xbcrgen M\xc3\xbcller <jm@example.de>"},
      {"=?iso-8859-1?q?Caf=e9?=", "Caf\xc3\xa9"},  // lower-case hex
      {"=?ISO-8859-15?Q?=A4?=", "\xe2\x82\xac"},
      {"=?windows-1252?Q?=93hi=94?=", "\xe2\x80\x9chi\xe2\x80\x9d"},
      {"=?KOI8-R?B?8NLJ18XU?=", "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82"},
      {"=?UTF-8*de?Q?Gr=C3=BC=C3=9Fe?=",
       "Gr\xc3\xbc\xc3\x9f"
       "e"},  // RFC 2231 language
      {"Re: =?UTF-8?Q?caf=C3=A9?= today", "Re: caf\xc3\xa9 today"},
      {"glued=?UTF-8?Q?=C3=A9?=text", "glued\xc3\xa9text"},                    // glued to text
      {"\"=?UTF-8?Q?M=C3=BCller?=, J\" <j@x>", "\"M\xc3\xbcller, J\" <j@x>"},  // in a quoted string
      {"=?UTF-8?Q?a?=", "a"},
      {"=?UTF-8?Q?\?=", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(decoded(c.value), c.expected) << c.value;
}

TEST(EncodedWords, AdjacentWords) {
  const Case cases[] = {
      // The white space between two adjacent words is dropped, folding too.
      {"=?UTF-8?Q?a?= =?UTF-8?Q?b?=", "ab"},
      {"=?UTF-8?Q?a?=\n\t =?UTF-8?Q?b?=", "ab"},
      {"=?UTF-8?Q?a?= x =?UTF-8?Q?b?=", "a x b"},
      {"=?UTF-8?Q?a?= =?ISO-8859-1?Q?=E9?=", "a\xc3\xa9"},
      // A character split across two words of one charset comes out whole.
      {"=?UTF-8?B?w6k=?= =?UTF-8?B?4oA=?= =?utf-8?B?kw==?=", "\xc3\xa9\xe2\x80\x93"},
      {"=?UTF-8?Q?=E2=80?= =?UTF-8?Q?=93?=", "\xe2\x80\x93"},
      // Split, but across two charsets: each half is invalid on its own.
      {"=?UTF-8?Q?=C3?= =?UTF-16?Q?x?=", "?\?"},
  };
  for (const Case& c : cases) EXPECT_EQ(decoded(c.value), c.expected) << c.value;
}

TEST(EncodedWords, MalformedWordsStay) {
  const char* cases[] = {
      "=?UTF-8?Q?a b?=",        // a blank inside
      "=?UTF-8?X?abc?=",        // an unknown encoding letter
      "=?UTF-8?B?R3L*DvMOf?=",  // bad base64: a character outside the alphabet
      "=?UTF-8?B?R?=",          // a lone last character
      "=?UTF-8?B?R3==w6k=?=",   // data after the padding
      "=?UTF-8?B?R===?=",       // a misplaced '='
      "=?UTF-8?Q?caf=E?=",      // '=' without two hex digits
      "=?UTF-8?Q?caf=?=",       //
      "=?UTF-8?Q?caf=G9?=",     //
      "=?\?Q?abc?=",            // no charset
      "=?UTF-8?Q?abc",          // no end
      "=?UTF-8?Qabc?=",         // no second '?'
      "=?UTF-8?Q?a?b?=",        //
  };
  for (const char* c : cases) EXPECT_EQ(decoded(c), c) << c;
  // Beside a well-formed word, a malformed one keeps its blanks too.
  EXPECT_EQ(decoded("=?UTF-8?Q?a?= =?UTF-8?X?b?="), "a =?UTF-8?X?b?=");
}

TEST(EncodedWords, MissingBase64PaddingIsAccepted) {
  EXPECT_EQ(decoded("=?UTF-8?B?R3LDvMOfZQ?="),
            "Gr\xc3\xbc\xc3\x9f"
            "e");
  EXPECT_EQ(decoded("=?UTF-8?B?w6k?="), "\xc3\xa9");
  EXPECT_EQ(decoded("=?UTF-8?B?YWI=?="), "ab");
  EXPECT_EQ(decoded("=?UTF-8?B?YQ=?="), "a");  // half the padding
}

TEST(EncodedWords, ControlBytesBecomeBlanks) {
  EXPECT_EQ(decoded("=?UTF-8?Q?a=0D=0Ab=00c?="), "a  b c");
  EXPECT_EQ(decoded("=?UTF-8?B?YQ0KYg==?="), "a  b");
  EXPECT_EQ(decoded("=?UTF-8?Q?=0Aa=0A?="), "a");  // then trimmed
}

TEST(EncodedWords, UnfoldedAndTrimmed) {
  EXPECT_EQ(decoded("  Hello\r\n world \r\n"), "Hello world");
  EXPECT_EQ(decoded(" a\n\tb\n"), "a\tb");
  EXPECT_EQ(decoded(" one\r\n  two"), "one  two");
}

TEST(EncodedWords, EightBitTextOutsideTheWords) {
  // Judged once for the whole value, outside its words.
  EXPECT_EQ(decoded("M\xc3\xbcller =?ISO-8859-1?Q?=E9?="), "M\xc3\xbcller \xc3\xa9");
  EXPECT_EQ(decoded("M\xfcller =?UTF-8?Q?=C3=A9?= \x93x\x94"),
            "M\xc3\xbcller \xc3\xa9 \xe2\x80\x9cx\xe2\x80\x9d");
  // Valid UTF-8 in one place and windows-1252 in another: all windows-1252.
  EXPECT_EQ(decoded("\xc3\xa9 \xe9"), "\xc3\x83\xc2\xa9 \xc3\xa9");
}

TEST(EncodedWords, UnknownCharsetIsWindows1252AndSaidSo) {
  std::string notes;
  EXPECT_EQ(readable::header_text("=?x-martian?Q?=93a=94?=", notes),
            "\xe2\x80\x9c"
            "a\xe2\x80\x9d");
  EXPECT_EQ(notes, "unknown character set \"x-martian\", read as windows-1252\n");
}

TEST(EncodedWords, InvalidBytesInTheirSet) {
  EXPECT_EQ(decoded("=?UTF-8?Q?a=FFb?="), "a?b");
  EXPECT_EQ(decoded("=?US-ASCII?Q?caf=E9?="), "caf\xc3\xa9");  // us-ascii takes the 8-bit rule
}

}  // namespace
