// pktview --charset run for real: packet texts in a BBS's set shown in the
// terminal's, in the listing and the summary, and its usage errors.
#include <gtest/gtest.h>

#include "tests/support/packet_bytes.h"
#include "tests/support/test_support.h"

namespace {

using test_support::packet_bytes;
using test_support::write_file;
using Strings = std::vector<std::string>;

// A mail by name whose subject and sender are CP437: box drawing, umlauts,
// a shade and a block, DEL and the no-break space at 0xFF.
const std::string kSubject = "\xc9\xcd\xbb \x8e\x99\x9a \x84\x94\x81\xe1 \xb0\xdb \x7f\xff.";
const std::string kSender = "J\x81rgen M\x81ller <jm@example.de>";

// The payload runs name, NUL, subject, NUL, sender line, date line, body. The explicit length 6
// keeps the NUL after SYSOP, which a plain C string would drop, merging the name with the subject.
std::string cp437_mail() {
  return packet_bytes(
      1, 0, 28, 7, 0,
      std::string("SYSOP\0", 6) + kSubject + std::string(1, '\0') + kSender + "\r\nMon\r\nhi\r\n");
}

class PktviewCharset : public ::testing::Test {
 protected:
  // Gives each test a fresh directory holding the CP437 mail. A test that needs other bytes writes
  // over P28.NET before it calls run().
  void SetUp() override { write_file(dir / "P28.NET", cp437_mail()); }

  // Runs the real binary inside the test's directory, so that file names in the arguments and in
  // the output stay relative. With an empty locale no LC_ALL is passed; the tests that do this
  // expect the output of the C locale, or output that does not depend on it.
  test_support::RunResult run(const Strings& args, const std::string& locale) {
    test_support::RunOptions o;
    o.cwd = dir.path();
    o.args = args;
    if (!locale.empty()) o.env = {"LC_ALL=" + locale};
    return test_support::run_program(PKTVIEW_BIN, o);
  }

  test_support::TempDir dir;
};

TEST_F(PktviewCharset, ListingInAUtf8Locale) {
  auto r = run({"--charset", "CP437", "P28.NET"}, "C.UTF-8");
  EXPECT_EQ(r.status, 0) << r.err;
  // Each CP437 byte becomes one character: 0xC9 0xCD 0xBB turn into three double-line pieces of
  // three UTF-8 bytes each, and 0xFF into the no-break space C2 A0. DEL is a control character in
  // either set, so it appears as the four characters \x7f.
  EXPECT_NE(r.out.find("    subject: \xe2\x95\x94\xe2\x95\x90\xe2\x95\x97 \xc3\x84\xc3\x96\xc3\x9c "
                       "\xc3\xa4\xc3\xb6\xc3\xbc\xc3\x9f \xe2\x96\x91\xe2\x96\x88 \\x7f\xc2\xa0.\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("    from:    J\xc3\xbcrgen M\xc3\xbcller <jm@example.de>\n"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("    name:    SYSOP\n"), std::string::npos) << r.out;
}

TEST_F(PktviewCharset, ListingInTheCLocaleIsTransliterated) {
  // Into ASCII as glibc transliterates in the C locale: the sharp s as
  // "ss", the no-break space as a blank, the rest (double lines too) "?".
  auto r = run({"--charset=CP437", "P28.NET"}, "");
  EXPECT_EQ(r.status, 0) << r.err;
  // Read in groups: three box pieces, three capital umlauts, then three small umlauts followed by
  // "ss", then the shade and the block. DEL is still escaped, and the blank before the full stop
  // is the no-break space.
  EXPECT_NE(r.out.find("    subject: ??? ??? ???ss ?? \\x7f .\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("    from:    J?rgen M?ller <jm@example.de>\n"), std::string::npos) << r.out;
}

TEST_F(PktviewCharset, WithoutItTheBytesAreShownAsTheyStand) {
  auto r = run({"P28.NET"}, "C.UTF-8");
  // The high bytes come out raw although they are not valid UTF-8 for this terminal; DEL is
  // escaped even without a conversion.
  EXPECT_NE(r.out.find("    subject: " +
                       std::string("\xc9\xcd\xbb \x8e\x99\x9a \x84\x94\x81\xe1 \xb0\xdb \\x7f\xff.\n")),
            std::string::npos)
      << r.out;
}

TEST_F(PktviewCharset, BytesInvalidInTheSetBecomeAQuestionMark) {
  write_file(dir / "P28.NET",
             packet_bytes(1, 0, 28, 7, 0, std::string("N\0G\xc3\xbc\xff\xc3t\0a\r\nd\r\n", 16)));
  auto r = run({"--charset", "UTF-8", "P28.NET"}, "C.UTF-8");
  EXPECT_EQ(r.status, 0) << r.err;
  // C3 BC is a whole character and stays. FF can't occur in UTF-8, and the next C3 lacks its
  // second byte, so each gives one question mark. The "t" after it must survive: a bad lead byte
  // may not swallow what follows.
  EXPECT_NE(r.out.find("    subject: G\xc3\xbc??t\n"), std::string::npos) << r.out;
}

TEST_F(PktviewCharset, SummaryShowsNamedSubtypesConverted) {
  // Main type 26 carries the subtype as text at the front of the payload, so its name needs
  // converting like any other text: 0x81 becomes C3 BC.
  write_file(dir / "P1.NET", packet_bytes(1, 0, 28, 26, 0, std::string("M\x81SIK\0S\0a\r\nd\r\n", 14)));
  auto r = run({"--summary", "--charset", "CP437", "P1.NET"}, "C.UTF-8");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("  posts to subtype \"M\xc3\xbcSIK\": 1\n"), std::string::npos) << r.out;
}

TEST_F(PktviewCharset, JsonIsUtf8WhateverTheLocale) {
  auto r = run({"--json", "--charset", "cp437", "P28.NET"}, "");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\"subject\": \"\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97 \xc3\x84\xc3\x96\xc3\x9c "
                       "\xc3\xa4\xc3\xb6\xc3\xbc\xc3\x9f \xe2\x96\x91\xe2\x96\x88 \\u007f\xc2\xa0.\""),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\"body\": \"hi\\r\\n\", \"body_length\": 4"), std::string::npos) << r.out;
}

TEST_F(PktviewCharset, UsageErrors) {
  // An option takes the next argument whatever it looks like: in the third case P28.NET becomes
  // the set's name, and the complaint is about the missing file. The //IGNORE case keeps iconv's
  // suffixes from being accepted as part of a name.
  const struct {
    Strings args;
    std::string err;
  } cases[] = {
      {{"--charset", "NO-SUCH-SET", "P28.NET"}, "pktview: unknown character set NO-SUCH-SET\n"},
      {{"--charset=CP437//IGNORE", "P28.NET"}, "pktview: unknown character set CP437//IGNORE\n"},
      {{"--charset", "P28.NET"}, "pktview: no packet file named\n"},
      {{"P28.NET", "--charset"}, "pktview: --charset needs a character set\n"},
      {{"--charset=", "P28.NET"}, "pktview: --charset needs a character set\n"},
      {{"--charset", "CP437", "--charset", "CP850", "P28.NET"}, "pktview: --charset given twice\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front() + " " + c.args.back());
    auto r = run(c.args, "C.UTF-8");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    // Compares the first line alone, since usage text may follow it. Without any newline, npos + 1
    // wraps to 0, the substring is empty and the check fails.
    EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), c.err);
  }
  // An unknown set is one line, without the usage.
  EXPECT_EQ(run({"--charset", "NO-SUCH-SET", "P28.NET"}, "").err,
            "pktview: unknown character set NO-SUCH-SET\n");
}

}  // namespace
