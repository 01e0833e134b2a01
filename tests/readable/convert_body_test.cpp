// The body of a converted message, by its MIME structure: text parts in
// each transfer encoding, alternatives, multiparts with attachment lines,
// forwarded and encrypted messages, and the faults that are converted as
// far as they can be.
#include <gtest/gtest.h>

#include <string>

#include "readable/charset.h"
#include "readable/convert.h"

namespace {

// The MIME lines that close the converted header, with the blank line after them. body_of() cuts
// the output right behind this text, so it must match the converter's output byte for byte, down
// to the spelling of CP437 passed to open().
const std::string kMime437 =
    "MIME-Version: 1.0\n"
    "Content-Type: text/plain; charset=CP437\n"
    "Content-Transfer-Encoding: 8bit\n"
    "\n";

// The body that a message converts to in CP437, and the notes said.
std::string body_of(const std::string& in, std::string* notes_out = nullptr) {
  readable::BbsCharset bbs;
  // The set must be open before the conversion: with a closed one, convert_message() hands the
  // input back unchanged and the MIME lines are not found.
  EXPECT_TRUE(bbs.open("CP437"));
  std::string notes;
  const std::string out = readable::convert_message(in, bbs, notes);
  if (notes_out != nullptr) {
    *notes_out = notes;
  } else {
    // A caller that passes no notes_out expects a silent conversion, so a note fails the test.
    // Cases that should give a note must pass a pointer.
    EXPECT_EQ(notes, "") << in;
  }
  const std::size_t at = out.find(kMime437);
  EXPECT_NE(at, std::string::npos) << out;
  // Without the MIME lines the whole output is returned, since npos plus a size would wrap round
  // to a small offset and cut at a wrong place.
  return at == std::string::npos ? out : out.substr(at + kMime437.size());
}

// The LF added here is the blank line that ends the header, so each line in header must bring its
// own LF.
std::string part(const std::string& header, const std::string& body) { return header + "\n" + body; }

TEST(ConvertBody, TextPlainInEachTransferEncoding) {
  // Expected bytes are in CP437, where \x81 is u umlaut, \x82 is e acute and \xe1 is sharp s.
  // Lines come out with a bare LF, and several line ends at the end of a text shrink to one; a
  // text of line ends alone becomes empty.
  struct Case {
    const char* header;
    const char* body;
    const char* expected;
  } cases[] = {
      {"", "plain ASCII\n", "plain ASCII\n"},
      {"Content-Type: text/plain\n", "M\xc3\xbcnchen\n", "M\x81nchen\n"},  // no charset: the 8-bit rule
      {"Content-Type: text/plain\n", "M\xfcnchen\n", "M\x81nchen\n"},
      {"Content-Type: text/plain; charset=us-ascii\n", "caf\xe9\n", "caf\x82\n"},
      {"Content-Type: text/plain; charset=\"ISO-8859-1\"\nContent-Transfer-Encoding: 8bit\n", "caf\xe9\n",
       "caf\x82\n"},
      {"Content-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: 7bit\n", "seven\n", "seven\n"},
      {"Content-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: binary\n", "caf\xc3\xa9\r\nx\r\n",
       "caf\x82\nx\n"},
      {"Content-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: Quoted-Printable\n",
       "wir treffen uns am Montag =E2=80=93 =E2=80=9Eim Caf=C3=A9=E2=80=9C um 10 =\nUhr.\n",
       "wir treffen uns am Montag - ,,im Caf\x82\" um 10 Uhr.\n"},
      {"Content-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: base64\n",
       "R3LDvMOfZSBhdXMgTcO8bmNoZW4K\n",
       "Gr\x81\xe1"
       "e aus M\x81nchen\n"},
      {"Content-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: base64\n", "YQ0KYg0K\n",
       "a\nb\n"},  // CR LF in the decoded text
      {"Content-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: x-unknown\n", "as =3D 8bit\n",
       "as =3D 8bit\n"},
      {"Content-Type: text/plain; charset=utf-8\n",
       "\xe2\x80\x9cq\xe2\x80\x9d \xe2\x80\x94 \xe2\x82\xac \xc5\x91 \xe4\xb8\xad\n", "\"q\" -- EUR ? ?\n"},
      {"Content-Type: text/plain; charset=utf-8\n", "bad \xff byte\n", "bad ? byte\n"},
      {"Content-Type: text/plain; charset=utf-8\nContent-Disposition: attachment; filename=a.txt\n",
       "shown\n", "shown\n"},  // a top-level text/plain marked attachment
      {"Content-Type: text/plain\n", "trailing lines\n\n\n", "trailing lines\n"},
      {"Content-Type: text/plain\n", "", ""},
      {"Content-Type: text/plain\n", "\n\n", ""},
  };
  // The Subject field gives each message a header even where the case has no header lines of its
  // own.
  for (const Case& c : cases) {
    EXPECT_EQ(body_of(part(std::string("Subject: t\n") + c.header, c.body)), c.expected)
        << c.header << c.body;
  }
}

TEST(ConvertBody, InvalidContentTypeIsTextPlain) {
  // RFC 2045: a field that does not begin "type/subtype" counts as text/plain.
  for (const char* type : {"garbage", "text", ";;;", "", "/plain", "text/"}) {
    // The body is a lone \xfc, which is not valid UTF-8. It therefore reads as windows-1252 and
    // becomes \x81, which shows that the text/plain default brings the 8-bit rule with it.
    EXPECT_EQ(body_of(std::string("Content-Type: ") + type + "\n\nM\xfcnchen\n"), "M\x81nchen\n") << type;
  }
  // Type, subtype and parameter names match in any letter case; otherwise the tags would show up
  // in the text.
  EXPECT_EQ(body_of("Content-Type: TEXT/HTML; CHARSET=ISO-8859-1\n\n<p>M\xfcnchen</p>\n"), "M\x81nchen\n");
  // 8-bit bytes in a file name: the 8-bit rule.
  EXPECT_EQ(
      body_of("Content-Type: application/x-y\nContent-Disposition: attachment; filename=\"M\xfc.txt\"\n\nx"),
      "[Attachment: M\x81.txt, application/x-y, 1 bytes]\n");
  // With no Content-Disposition, the name parameter of Content-Type supplies the file name. Its
  // two bytes are valid UTF-8, so they become one \x81, as the single \xfc did above.
  EXPECT_EQ(body_of("Content-Type: application/x-y; name=\"M\xc3\xbc.txt\"\n\nx"),
            "[Attachment: M\x81.txt, application/x-y, 1 bytes]\n");
}

TEST(ConvertBody, UnknownCharsetIsWindows1252AndSaidSo) {
  std::string notes;
  // In windows-1252 the bytes \x93 and \x94 are curly quotes, which CP437 lacks, so they end up as
  // plain ones.
  EXPECT_EQ(body_of("Content-Type: text/plain; charset=x-klingon\n\n\x93hi\x94\n", &notes), "\"hi\"\n");
  EXPECT_EQ(notes, "unknown character set \"x-klingon\", read as windows-1252\n");
}

TEST(ConvertBody, Html) {
  EXPECT_EQ(body_of("Content-Type: text/html; charset=utf-8\n\n<html><head><title>t</title></head>"
                    "<body><p>Caf&eacute; \xe2\x80\x93 <b>bold</b></p><p>two</p></body></html>\n"),
            "Caf\x82 - bold\ntwo\n");
  // The steps run in order: base64 gives a paragraph holding Caf\xe9, the charset turns \xe9 into
  // e acute, and only then are the tags removed. The decoded HTML has no line end, yet the body
  // gets one.
  EXPECT_EQ(body_of("Content-Type: text/html; charset=iso-8859-1\nContent-Transfer-Encoding: base64\n\n"
                    "PHA+Q2Fm6TwvcD4=\n"),
            "Caf\x82\n");
}

// In flowed text a line that ends in a blank continues on the next one. That blank stays as the
// gap between the words, unless delsp=yes, where it is dropped and the two halves join directly.
TEST(ConvertBody, Flowed) {
  EXPECT_EQ(body_of("Content-Type: text/plain; charset=utf-8; format=flowed\n\nOne \nparagraph.\n"),
            "One paragraph.\n");
  EXPECT_EQ(
      body_of("Content-Type: text/plain; charset=utf-8; format=flowed; delsp=yes\n\nOne\xc3\xa9 \nword.\n"),
      "One\x82word.\n");
}

const std::string kText = "Content-Type: text/plain; charset=utf-8\n\nthe text\n";
const std::string kHtml = "Content-Type: text/html; charset=utf-8\n\n<p>the html</p>\n";
// The base64 spans two lines: 12 characters give 9 bytes and "JQ==" gives one more. Attachment
// lines state this decoded size, not the length of the encoded text.
const std::string kPdf =
    "Content-Type: application/pdf; name=\"report.pdf\"\n"
    "Content-Disposition: attachment; filename=\"report.pdf\"\n"
    "Content-Transfer-Encoding: base64\n\n"
    "JVBERi0xLjQK\nJQ==\n";  // 10 bytes

// Builds a whole message from complete entities. The LF added after each part belongs to the
// delimiter that follows, so a part keeps its own last LF and that LF counts in its size. The
// boundary is quoted because it contains "=". A params text follows the closing quote directly and
// must start with its own semicolon.
std::string multipart(const std::string& subtype, const std::vector<std::string>& parts,
                      const std::string& params = "") {
  std::string m = "Subject: m\nMIME-Version: 1.0\nContent-Type: multipart/" + subtype + "; boundary=\"=_b\"" +
                  params + "\n\npreamble, not shown\n";
  for (const std::string& p : parts) m += "--=_b\n" + p + "\n";
  return m + "--=_b--\nepilogue, not shown\n";
}

TEST(ConvertBody, Alternative) {
  // The HTML part comes first here, so the plain text is picked by its type and not by its place.
  EXPECT_EQ(body_of(multipart("alternative", {kHtml, kText})), "the text\n");
  EXPECT_EQ(body_of(multipart("alternative", {kPdf, kHtml})), "the html\n");
  // The first text/plain whatever its disposition.
  EXPECT_EQ(body_of(multipart("alternative", {kHtml, "Content-Disposition: attachment\n" + kText})),
            "the text\n");
  // Only direct parts: a text/plain inside a nested multipart does not count.
  const std::string nested = "Content-Type: multipart/mixed; boundary=in\n\n--in\n" + kText + "--in--\n";
  // Looking inside the nested multipart would give "the text" instead.
  EXPECT_EQ(body_of(multipart("alternative", {nested, kHtml})), "the html\n");
  // Neither: as multipart/mixed.
  EXPECT_EQ(body_of(multipart("alternative", {"Content-Type: text/enriched\n\n<bold>x</bold>\n",
                                              "Content-Type: application/octet-stream\n\nxyz\n"})),
            "[Attachment: unnamed, text/enriched, 15 bytes]\n\n"
            "[Attachment: unnamed, application/octet-stream, 4 bytes]\n");
}

TEST(ConvertBody, MixedWithAttachments) {
  const std::string rfc2231 =
      "Content-Type: text/plain; charset=utf-8\n"
      "Content-Disposition: attachment; filename*=UTF-8''Gr%C3%BC%C3%9Fe.txt\n\nhallo\n";
  // The name comes in two numbered pieces, of which only the first is percent-encoded. In the
  // body, =00 is one NUL byte and the "=" at the line end joins the lines, which leaves a, b, NUL,
  // c, d and LF: 6 bytes.
  const std::string continued =
      "Content-Type: application/octet-stream\n"
      "Content-Disposition: attachment;\n filename*0*=UTF-8''M%C3%BC;\n filename*1=nchen.zip\n"
      "Content-Transfer-Encoding: quoted-printable\n\nab=00c=\nd\n";
  // An encoded word inside a quoted parameter is decoded as well. The 12 base64 characters with
  // one pad make 8 bytes.
  const std::string rfc2047 =
      "Content-Type: image/png; name=\"=?UTF-8?B?w6kucG5n?=\"\nContent-Transfer-Encoding: base64\n\n"
      "iVBORw0KGgo=\n";
  // There is no final LF here, and the one that multipart() adds belongs to the delimiter, so the
  // size is 3.
  const std::string unnamed = "Content-Type: application/octet-stream\n\n\x01\x02\x03";
  // Parts come out in their order. The text/plain part marked as an attachment gets only an
  // attachment line here, unlike a top-level one, whose text is shown.
  EXPECT_EQ(body_of(multipart("mixed", {kText, kPdf, rfc2231, continued, rfc2047, unnamed, kHtml})),
            "the text\n\n"
            "[Attachment: report.pdf, application/pdf, 10 bytes]\n\n"
            "[Attachment: Gr\x81\xe1"
            "e.txt, text/plain, 6 bytes]\n\n"
            "[Attachment: M\x81nchen.zip, application/octet-stream, 6 bytes]\n\n"
            "[Attachment: \x82.png, image/png, 8 bytes]\n\n"
            "[Attachment: unnamed, application/octet-stream, 3 bytes]\n\n"
            "the html\n");
}

TEST(ConvertBody, PartsSeparatedByOneBlankLine) {
  // Each part loses its trailing line ends; empty results are left out.
  const std::string trailing = "Content-Type: text/plain\n\nfirst\n\n\n";
  const std::string empty = "Content-Type: text/plain\n\n\n";
  // This part is not empty as it stands, only once its HTML is converted, so emptiness has to be
  // judged on the result. Otherwise it would leave an extra blank line.
  const std::string blank_html = "Content-Type: text/html\n\n<p> </p>\n";
  EXPECT_EQ(body_of(multipart("mixed", {trailing, empty, blank_html, kText})), "first\n\nthe text\n");
  // No header at all in a part: text/plain.
  EXPECT_EQ(body_of(multipart("mixed", {"\nheaderless\n", kText})), "headerless\n\nthe text\n");
}

TEST(ConvertBody, OtherMultipartsAreMixed) {
  const std::string sig =
      "Content-Type: application/pgp-signature; name=\"signature.asc\"\n\n"
      "-----BEGIN PGP SIGNATURE-----\n-----END PGP SIGNATURE-----\n";
  // A subtype with no rule of its own is treated as mixed, so the signature is listed like other
  // attachments: lines of 30 and 28 bytes, LF included, make the 58.
  for (const std::string subtype : {"mixed", "related", "signed", "x-unknown", "report"}) {
    EXPECT_EQ(body_of(multipart(subtype, {kText, sig})),
              "the text\n\n[Attachment: signature.asc, application/pgp-signature, 58 bytes]\n")
        << subtype;
  }
}

TEST(ConvertBody, DigestPartsAreMessages) {
  // The leading LF is an empty part header. Inside a digest a part without a type counts as
  // message/rfc822 rather than text/plain, so what follows is read as a message with its own
  // header.
  const std::string one = "\nFrom: a@x\nSubject: first\n\nbody one\n";
  // A type that is stated overrides the digest default, so this one is shown as plain text.
  const std::string two = "Content-Type: text/plain\n\nnot a message\n";
  EXPECT_EQ(body_of(multipart("digest", {one, two})),
            "----- Forwarded message -----\nFrom: a@x\nSubject: first\n\nbody one\n\nnot a message\n");
}

TEST(ConvertBody, ForwardedMessage) {
  const std::string inner =
      "Content-Type: message/rfc822\nContent-Disposition: attachment\n\n"
      "Subject: =?UTF-8?Q?Caf=C3=A9?=\n"
      "To: someone@x\n"
      "Date: Sat, 2 Jan 2027\n 10:00:00 +0100\n"
      "From: =?UTF-8?Q?J=C3=BCrgen?= <j@x>\n"
      "Subject: second, not shown\n"
      "MIME-Version: 1.0\n"
      "Content-Type: multipart/alternative; boundary=alt\n\n"
      "--alt\nContent-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: quoted-printable\n\n"
      "inner =C3=BC\n--alt--\n";
  // The block has a fixed order, From, Date, Subject, whatever the order in the message, and
  // leaves out other fields such as To. The folded Date becomes one line, and the inner body is
  // converted by its own MIME structure. The attachment disposition does not keep the message from
  // being shown.
  EXPECT_EQ(body_of(multipart("mixed", {kText, inner})),
            "the text\n\n----- Forwarded message -----\n"
            "From: J\x81rgen <j@x>\n"
            "Date: Sat, 2 Jan 2027 10:00:00 +0100\n"
            "Subject: Caf\x82\n"
            "\n"
            "inner \x81\n");
  // As the whole message, with none of the three fields and no body.
  EXPECT_EQ(body_of("Content-Type: message/rfc822\n\nX-Other: y\n\n"), "----- Forwarded message -----\n");
}

TEST(ConvertBody, Encrypted) {
  const std::string enc =
      "Subject: secret\nContent-Type: multipart/encrypted; protocol=\"application/pgp-encrypted\"; "
      "boundary=e\n\n--e\nContent-Type: application/pgp-encrypted\n\nVersion: 1\n--e\n"
      "Content-Type: application/octet-stream\n\n-----BEGIN PGP MESSAGE-----\n--e--\n";
  EXPECT_EQ(body_of(enc), "[Encrypted message, not shown]\n");
  // This entity has no boundary, yet it gives the encrypted line and not raw text: the encrypted
  // type takes precedence over the rule for a missing boundary.
  EXPECT_EQ(body_of(multipart("mixed", {kText, "Content-Type: multipart/encrypted\n\nx\n"})),
            "the text\n\n[Encrypted message, not shown]\n");
}

TEST(ConvertBody, OnlyPartNotText) {
  // 8 base64 characters with two pads decode to 4 bytes.
  EXPECT_EQ(
      body_of("Content-Type: application/zip; name=a.zip\nContent-Transfer-Encoding: base64\n\nUEsDBA==\n"),
      "[Attachment: a.zip, application/zip, 4 bytes]\n");
  // Being text is not enough to be shown: a calendar is listed as an attachment, with 16 bytes
  // counting its LF.
  EXPECT_EQ(body_of("Content-Type: text/calendar\n\nBEGIN:VCALENDAR\n"),
            "[Attachment: unnamed, text/calendar, 16 bytes]\n");
}

TEST(ConvertBody, MissingClosingBoundary) {
  // The end of the message closes the last part, which keeps its full content and size.
  EXPECT_EQ(body_of("Content-Type: multipart/mixed; boundary=b\n\n--b\n" + kText + "--b\n" + kPdf),
            "the text\n\n[Attachment: report.pdf, application/pdf, 10 bytes]\n");
  // Delimiter lines may carry trailing blanks; a longer boundary is not ours.
  EXPECT_EQ(body_of("Content-Type: multipart/mixed; boundary=b\n\n--b  \n" + kText +
                    "--bb\nstill text\n--b-- \t\n"),
            "the text\n--bb\nstill text\n");
}

TEST(ConvertBody, NoBoundaryIsRawText) {
  // With no boundary to split at, the delimiter and the part's header line stay in the text as
  // they are.
  EXPECT_EQ(body_of("Content-Type: multipart/mixed\n\n--b\nContent-Type: text/plain\n\nx\n--b--\n"),
            "--b\nContent-Type: text/plain\n\nx\n--b--\n");
  // A boundary that is named but never occurs has the same effect. Raw text still gets bare LFs
  // and the 8-bit rule, so \xfc becomes \x81.
  EXPECT_EQ(body_of("Content-Type: multipart/mixed; boundary=zz\r\n\r\n--b\r\nM\xfc\r\n"), "--b\nM\x81\n");
}

TEST(ConvertBody, BadBase64) {
  // Decoding stops at the fault; the encoded text from its line on follows.
  EXPECT_EQ(body_of("Content-Type: text/plain\nContent-Transfer-Encoding: base64\n\n"
                    "SGVsbG8sIHdv\ncmxkIQ==\nbW9yZQ==\n"),
            "Hello, world!\nbW9yZQ==\n");
  // The first line gives the 6 bytes counted. The second has a "=" in the middle, so it adds
  // nothing to the size, although its first four characters would decode, and follows whole below
  // the attachment line.
  EXPECT_EQ(
      body_of(multipart("mixed", {"Content-Type: image/gif; name=x.gif\nContent-Transfer-Encoding: base64\n\n"
                                  "R0lGODlh\nAQAB=AAA\n"})),
      "[Attachment: x.gif, image/gif, 6 bytes]\nAQAB=AAA\n");
}

// An entity of multiparts nested from level `level` down to level 40.
std::string nested(int level) {
  // The text sits one step below multipart 40, so nested(n) holds 41 - n multiparts around it.
  if (level > 40) return "Content-Type: text/plain\n\ndeep\n";
  std::string b = "b";
  // The number keeps the levels apart, but "--b1" is also the start of "--b10", so the test relies
  // on delimiters being compared as whole lines.
  b += std::to_string(level);
  std::string e = "Content-Type: multipart/mixed; boundary=";
  e += b + "\n\n--" + b + "\n";
  e += nested(level + 1);
  // The LF before the closing delimiter belongs to that delimiter. Raw output of an inner entity
  // therefore equals nested() of its level exactly.
  e += "\n--" + b + "--\n";
  return e;
}

TEST(ConvertBody, NestingPast32LevelsIsRawText) {
  // The message is level 1; the entity at level 33 is written as it stands.
  std::string deep = "Subject: deep\n";
  // Multiparts fill levels 1 to 40, and the one at level 33 comes out with its header and
  // delimiters.
  EXPECT_EQ(body_of(deep + nested(1)), nested(33));
  EXPECT_EQ(body_of(deep + nested(10)), "deep\n");  // the text at level 32
  // 32 multiparts, 9 to 40, put the text at level 33, one too deep, so its header line shows too.
  EXPECT_EQ(body_of(deep + nested(9)), "Content-Type: text/plain\n\ndeep\n");
}

TEST(ConvertBody, NestedForwardsCountAsLevels) {
  // Messages inside messages: level k's block names the Subject of the
  // message at level k + 1; the message at level 33 is raw text.
  std::vector<std::string> m = {"Content-Type: text/plain\n\nbottom\n"};
  // Each round wraps the last entity: m[i + 1] forwards a message with Subject i, and the header
  // of m[i] continues that message's header. The outermost, m[40], thus names Subject 39.
  for (int i = 0; i < 40; ++i) {
    std::string next = "Content-Type: message/rfc822\n\nSubject: ";
    next += std::to_string(i) + "\n" + m.back();
    m.push_back(next);
  }
  std::string expected;
  // Level k is m[41 - k], whose inner message has the Subject 40 - k: 39 at level 1 and 9 at level
  // 31.
  for (int k = 1; k <= 31; ++k) {
    expected += "----- Forwarded message -----\nSubject: ";
    expected += std::to_string(40 - k) + "\n\n";
  }
  // Level 32 still writes its heading, but the message inside it is at level 33 and raw. "Subject:
  // 8" is that message's own first line, so no blank line follows it and the header of m[8] comes
  // next.
  expected += "----- Forwarded message -----\nSubject: 8\n";
  expected += m[8];
  EXPECT_EQ(body_of(m[40]), expected);
}

// The CR before each LF must not count as part of a delimiter or of the blank line that ends a
// header, or the part would not be found.
TEST(ConvertBody, CrLfMessage) {
  EXPECT_EQ(body_of("Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\nContent-Type: text/plain\r\n\r\n"
                    "one\r\ntwo\r\n--b--\r\n"),
            "one\ntwo\n");
}

}  // namespace
