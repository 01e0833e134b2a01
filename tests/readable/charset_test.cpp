// The charset step: declared sets, the 8-bit rule, and the BBS's set.
#include "readable/charset.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using readable::BbsCharset;

TEST(Utf8Decode, DeclaredSetsAndInvalidBytes) {
  struct Case {
    std::string bytes, charset, expected;
  } cases[] = {
      {"Gr\xfc\xdf"
       "e",
       "iso-8859-1",
       "Gr\xc3\xbc\xc3\x9f"
       "e"},
      {"Gr\xfc\xdf"
       "e",
       "latin1",
       "Gr\xc3\xbc\xc3\x9f"
       "e"},
      {"\x93q\x94", "windows-1252", "\xe2\x80\x9cq\xe2\x80\x9d"},
      {"ok\xff\xfe.", "utf-8", "ok??."},           // each invalid byte one '?'
      {"a\xe2\x80", "UTF-8", "a??"},               // cut short at the end
      {"x\x81y", "windows-1252", "x?y"},           // a byte windows-1252 leaves undefined
      {"caf\xc3\xa9", "us-ascii", "caf\xc3\xa9"},  // us-ascii takes the 8-bit rule
      {"caf\xe9", "us-ascii", "caf\xc3\xa9"},
      {"caf\xe9", "", "caf\xc3\xa9"},
  };
  for (const Case& c : cases) {
    std::string notes;
    EXPECT_EQ(readable::to_utf8(c.bytes, c.charset, notes), c.expected) << c.charset << " " << c.bytes;
    EXPECT_EQ(notes, "");
  }
}

TEST(Utf8Decode, UnknownSetIsWindows1252AndSaidSo) {
  std::string notes;
  EXPECT_EQ(readable::to_utf8("\x80 5", "x-no-such-set", notes), "\xe2\x82\xac 5");
  EXPECT_EQ(notes, "unknown character set \"x-no-such-set\", read as windows-1252\n");
  // The name goes into the line as printable ASCII only.
  notes.clear();
  readable::to_utf8("a", "x\r\x1b[2J\xc3\xa9", notes);
  EXPECT_EQ(notes, "unknown character set \"x??[2J??\", read as windows-1252\n");
}

TEST(Utf8Decode, NotesAboutOneMessageStayShort) {
  // A set named again is not said again; many sets are said up to a limit,
  // then one line says that more were left out.
  std::string notes;
  for (int i = 0; i < 1000; ++i) readable::to_utf8("a", "x-same", notes);
  EXPECT_EQ(notes, "unknown character set \"x-same\", read as windows-1252\n");
  notes.clear();
  for (int i = 0; i < 100000; ++i) readable::to_utf8("a", "x-" + std::to_string(i), notes);
  EXPECT_LE(notes.size(), 2048u + 64u);
  EXPECT_EQ(notes.rfind("unknown character set \"x-0\", read as windows-1252\n", 0), 0u);
  const std::string more = "more notes about this message left out\n";
  EXPECT_EQ(notes.substr(notes.size() - more.size()), more);
  EXPECT_EQ(notes.find(more), notes.size() - more.size());
}

TEST(EightBitRule, ValidUtf8ElseWindows1252) {
  EXPECT_EQ(readable::eight_bit_to_utf8("J\xc3\xbcrgen"), "J\xc3\xbcrgen");
  EXPECT_EQ(readable::eight_bit_to_utf8("J\xfcrgen"), "J\xc3\xbcrgen");
  // Overlong and surrogate forms are not valid UTF-8.
  EXPECT_EQ(readable::eight_bit_to_utf8("\xc0\xaf"), "\xc3\x80\xc2\xaf");
  EXPECT_FALSE(readable::valid_utf8("\xed\xa0\x80"));
  EXPECT_TRUE(readable::valid_utf8("\xf0\x9f\x98\x80"));
}

TEST(BbsCharset, Cp437Transliterations) {
  BbsCharset cp437;
  ASSERT_TRUE(cp437.open("CP437"));
  struct Case {
    std::string utf8, expected;
  } cases[] = {
      {"\xe2\x80\x9cquoted\xe2\x80\x9d \xe2\x80\x98single\xe2\x80\x99", "\"quoted\" 'single'"},
      {"a \xe2\x80\x93 b \xe2\x80\x94 c", "a - b -- c"},
      {"5 \xe2\x82\xac", "5 EUR"},
      {"\xe2\x80\xa6 \xe2\x84\xa2", "... (TM)"},
      {"Erd\xc5\x91s", "Erd?s"},  // no transliteration: one '?'
      {"\xe4\xb8\xad", "?"},
      {"M\xc3\xbcnchen Caf\xc3\xa9", "M\x81nchen Caf\x82"},
      {"", ""},
  };
  for (const Case& c : cases) {
    std::string out;
    cp437.append(c.utf8, out);
    EXPECT_EQ(out, c.expected) << c.utf8;
  }
}

TEST(BbsCharset, UnknownNameOpensNothing) {
  BbsCharset set;
  EXPECT_FALSE(set.open("NO-SUCH-SET"));
  EXPECT_FALSE(set.open(""));
  EXPECT_TRUE(set.open("cp850"));
  EXPECT_EQ(set.name(), "cp850");
}

}  // namespace
