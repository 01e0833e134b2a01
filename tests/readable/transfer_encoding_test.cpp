// Quoted-printable and base64 bodies, with their fault rules.
#include "readable/transfer_encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string qp(const std::string& encoded) {
  std::string out;
  const std::size_t size = readable::decode_quoted_printable(encoded, &out);
  EXPECT_EQ(size, out.size());
  EXPECT_EQ(readable::decode_quoted_printable(encoded, nullptr), size);
  return out;
}

TEST(QuotedPrintable, Rules) {
  struct Case {
    const char* encoded;
    const char* expected;
  } cases[] = {
      {"Caf=C3=A9\n", "Caf\xc3\xa9\n"},
      {"Caf=c3=a9\n", "Caf\xc3\xa9\n"},   // lower-case hex
      {"long =\nline\n", "long line\n"},  // a soft line break
      {"long =  \r\nline\r\n", "long line\n"},
      {"trailing   \nblanks\t\n", "trailing\nblanks\n"},  // blanks at a line end dropped
      {"keep =20\n", "keep  \n"},
      {"a=b =4 =G1 =\n", "a=b =4 =G1 "},  // '=' without two hex digits stays
      {"x=3D=\n", "x="},
      {"end=", "end"},
      {"=0D=0A", "\r\n"},
      {"no end", "no end"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(qp(c.encoded), c.expected) << c.encoded;
}

struct B64 {
  std::string bytes;
  std::size_t size;
  std::size_t raw_from;
};

B64 b64(const std::string& encoded) {
  B64 r;
  const readable::Base64Result result = readable::decode_base64(encoded, &r.bytes);
  const readable::Base64Result counted = readable::decode_base64(encoded, nullptr);
  EXPECT_EQ(result.size, r.bytes.size());
  EXPECT_EQ(counted.size, result.size);
  EXPECT_EQ(counted.raw_from, result.raw_from);
  r.size = result.size;
  r.raw_from = result.raw_from;
  return r;
}

constexpr std::size_t kNone = std::string::npos;

TEST(Base64, WellFormed) {
  EXPECT_EQ(b64("SGVsbG8s\nIHdvcmxk\nIQ==\n").bytes, "Hello, world!");
  EXPECT_EQ(b64("SGVsbG8sIHdvcmxkIQ==").raw_from, kNone);
  EXPECT_EQ(b64("SGVs\r\nbG8=\r\n").bytes, "Hello");
  // Characters outside the alphabet are ignored.
  EXPECT_EQ(b64("SG*Vs bG\t8.=\n").bytes, "Hello");
  // Missing padding at the end is accepted.
  EXPECT_EQ(b64("SGVsbG8").bytes, "Hello");
  EXPECT_EQ(b64("SGVsbA").bytes, "Hell");
  EXPECT_EQ(b64("SGVsbA=").bytes, "Hell");
  EXPECT_EQ(b64("").bytes, "");
}

TEST(Base64, FaultsStopAtTheirLine) {
  // Data after the padding: the fault's line on follows as raw text.
  B64 r = b64("SGVs\nbG8=\nSGVs\n");
  EXPECT_EQ(r.bytes, "Hello");
  EXPECT_EQ(r.raw_from, 10u);
  // A misplaced '=': what came before that line stays.
  r = b64("SGVs\nbG8s\nI=Hd\nvcmxk\n");
  EXPECT_EQ(r.bytes, "Hello,");
  EXPECT_EQ(r.raw_from, 10u);
  r = b64("SGVsbG8s\nxx=x\n");
  EXPECT_EQ(r.bytes, "Hello,");
  EXPECT_EQ(r.raw_from, 9u);
  // A fault on the first line: nothing decoded.
  r = b64("=SGVs\n");
  EXPECT_EQ(r.bytes, "");
  EXPECT_EQ(r.raw_from, 0u);
  // A lone last character, trailing line ends after it.
  r = b64("SGVs\nbG8sI\n\n");
  EXPECT_EQ(r.bytes, "Hel");
  EXPECT_EQ(r.raw_from, 5u);
  r = b64("SGVsbG8sI");
  EXPECT_EQ(r.bytes, "");
  EXPECT_EQ(r.raw_from, 0u);
}

TEST(Base64Word, BadBase64IsNothing) {
  EXPECT_EQ(readable::decode_base64_word("YWJj"), "abc");
  EXPECT_EQ(readable::decode_base64_word("YWI"), "ab");
  EXPECT_FALSE(readable::decode_base64_word("YW Jj"));
  EXPECT_FALSE(readable::decode_base64_word("Y"));
  EXPECT_FALSE(readable::decode_base64_word("YQ==YQ=="));
  EXPECT_FALSE(readable::decode_base64_word("Y==="));
}

}  // namespace
