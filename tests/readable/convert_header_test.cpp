// The header of a converted message: which lines are kept byte for byte,
// which are decoded, where the MIME lines go, and where the header ends.
#include <gtest/gtest.h>

#include <string>

#include "readable/charset.h"
#include "readable/convert.h"

namespace {

const std::string kMime437 =
    "MIME-Version: 1.0\n"
    "Content-Type: text/plain; charset=CP437\n"
    "Content-Transfer-Encoding: 8bit\n"
    "\n";

std::string converted(const std::string& in, const std::string& set = "CP437") {
  readable::BbsCharset bbs;
  EXPECT_TRUE(bbs.open(set));
  std::string notes;
  std::string out = readable::convert_message(in, bbs, notes);
  EXPECT_EQ(notes, "");
  return out;
}

TEST(ConvertHeader, KeptLinesAndTheMimeLinesAtTheEnd) {
  const std::string in =
      "From jm@example.de Sat Jan  2 10:00:00 2027\r\n"
      "Received: from a\r\n"
      "\tby b; Sat, 2 Jan 2027\r\n"
      "MIME-Version: 1.0\r\n"
      "From: =?UTF-8?Q?J=C3=BCrgen_M=C3=BCller?= <jm@example.de>\r\n"
      "To: =?UTF-8?Q?B=C3=A4r?= <b\xc3\xa4r@example.org>\r\n"
      "Content-Type: text/plain;\r\n"
      " charset=utf-8\r\n"
      "Newsgroups: de.test\r\n"
      "Subject: =?UTF-8?B?R3LDvMOfZSBhdXMgTcO8bmNoZW4g4oCTIFRyZWZmZW4/?=\r\n"
      "Content-Length: 22\r\n"
      "content-transfer-encoding: 8bit\r\n"
      "X-Odd: lone\rcr\r\n"
      "\r\n"
      "M\xc3\xbcnchen \xe2\x80\x9cja\xe2\x80\x9d\r\n";
  EXPECT_EQ(converted(in),
            "From jm@example.de Sat Jan  2 10:00:00 2027\n"
            "Received: from a\n"
            "\tby b; Sat, 2 Jan 2027\n"
            "From: J\x81rgen M\x81ller <jm@example.de>\n"
            "To: =?UTF-8?Q?B=C3=A4r?= <b\xc3\xa4r@example.org>\n"
            "Newsgroups: de.test\n"
            "Subject: Gr\x81\xe1"
            "e aus M\x81nchen - Treffen?\n"
            "X-Odd: lone\rcr\n" +
                kMime437 + "M\x81nchen \"ja\"\n");
}

TEST(ConvertHeader, MimeLinesAlsoWhereThereWereNone) {
  EXPECT_EQ(converted("Subject: hi\n\nbody\n"), "Subject: hi\n" + kMime437 + "body\n");
  EXPECT_EQ(converted("Subject: hi\n"), "Subject: hi\n" + kMime437);
  EXPECT_EQ(converted("Subject: hi"), "Subject: hi\n" + kMime437);
  EXPECT_EQ(converted("body only\n"), kMime437 + "body only\n");
  // NAME as TAMB.INI spells it.
  EXPECT_EQ(converted("Subject: x\n\ny\n", "cp850"),
            "Subject: x\nMIME-Version: 1.0\nContent-Type: text/plain; charset=cp850\n"
            "Content-Transfer-Encoding: 8bit\n\ny\n");
}

TEST(ConvertHeader, ConvertedLineForm) {
  // The field name as written, one blank, the value unfolded and trimmed.
  EXPECT_EQ(converted("SUBJECT:   a\r\n  folded\r\n\tline  \r\n\r\nx\r\n"),
            "SUBJECT: a  folded\tline\n" + kMime437 + "x\n");
  EXPECT_EQ(converted("subject : spaced name\n\nx\n"), "subject: spaced name\n" + kMime437 + "x\n");
  EXPECT_EQ(converted("Subject:\nFrom:   \n\nx\n"), "Subject:\nFrom:\n" + kMime437 + "x\n");
  // Every Subject and From line, not only the first.
  EXPECT_EQ(converted("Subject: =?UTF-8?Q?=C3=A9?=\nSubject: =?UTF-8?Q?=C3=A8?=\n\n"),
            "Subject: \x82\nSubject: \x8a\n" + kMime437);
}

TEST(ConvertHeader, EightBitHeaders) {
  // Valid UTF-8, else windows-1252; kept lines keep their bytes.
  EXPECT_EQ(converted("Subject: Gr\xc3\xbc\xc3\x9f"
                      "e\nFrom: J\xfcrgen <j@x>\nTo: J\xfcrgen <j@x>\n\n"),
            "Subject: Gr\x81\xe1"
            "e\nFrom: J\x81rgen <j@x>\nTo: J\xfcrgen <j@x>\n" +
                kMime437);
  EXPECT_EQ(converted("Subject: \x93quoted\x94 \x96 5 \x80\n\n"), "Subject: \"quoted\" - 5 EUR\n" + kMime437);
}

TEST(ConvertHeader, WhereTheHeaderEnds) {
  // At the first line that is neither a field nor a continuation.
  EXPECT_EQ(converted("Subject: a\nnot a field\nSubject: b\n"),
            "Subject: a\n" + kMime437 + "not a field\nSubject: b\n");
  EXPECT_EQ(converted("Subject: a\n: no name\n\nx\n"), "Subject: a\n" + kMime437 + ": no name\n\nx\n");
  // A continuation with no field before it starts the body.
  EXPECT_EQ(converted(" indented\nSubject: a\n"), kMime437 + " indented\nSubject: a\n");
  // "From " only as the first line.
  EXPECT_EQ(converted("Subject: a\nFrom x\n"), "Subject: a\n" + kMime437 + "From x\n");
}

TEST(ConvertHeader, TransliterationIntoOtherSets) {
  EXPECT_EQ(converted("Subject: =?UTF-8?Q?Erd=C5=91s_=E2=80=94_5_=E2=82=AC?=\n\n", "ISO-8859-1"),
            "Subject: Erd?s -- 5 EUR\nMIME-Version: 1.0\nContent-Type: text/plain; charset=ISO-8859-1\n"
            "Content-Transfer-Encoding: 8bit\n\n");
  EXPECT_EQ(converted("Subject: =?UTF-8?Q?Erd=C5=91s?=\n\n", "UTF-8"),
            "Subject: Erd\xc5\x91s\nMIME-Version: 1.0\nContent-Type: text/plain; charset=UTF-8\n"
            "Content-Transfer-Encoding: 8bit\n\n");
}

TEST(ConvertMessage, FailingAltogetherPassesTheBytesOnUnchanged) {
  readable::BbsCharset closed;  // never opened: the conversion cannot run
  const std::string in = "Subject: =?UTF-8?Q?x?=\r\nContent-Type: text/plain\r\n\r\nbody\r\n";
  std::string notes;
  EXPECT_EQ(readable::convert_message(in, closed, notes), in);
  EXPECT_EQ(notes, "could not convert the message (no character set to convert to), passed on unchanged\n");
}

}  // namespace
