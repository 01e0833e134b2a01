// put_bytes copies a part of every length as memcpy does, and touches no
// byte past the part's end.
#include "common/byte_area.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PutBytes, EveryLengthCopiedAsMemcpyCopiesIt) {
  std::string source(100, ' ');
  // The pattern runs from 'A' to 'u' and never holds '#', so a filler byte cannot pass for a
  // copied one.
  for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<char>('A' + i % 53);
  for (std::size_t offset : {0, 1, 3, 7}) {
    // The furthest byte read is 7 + 80 = 87, inside the 100 of the source, so substr never gives
    // less than n.
    for (std::size_t n = 0; n <= 80; ++n) {
      std::string out(120, '#');
      char* end = drell::put_bytes(out.data() + offset, std::string_view(source).substr(offset, n));
      EXPECT_EQ(end, out.data() + offset + n) << n;
      EXPECT_EQ(out.substr(0, offset), std::string(offset, '#')) << n;
      EXPECT_EQ(out.substr(offset, n), source.substr(offset, n)) << n;
      EXPECT_EQ(out.substr(offset + n), std::string(120 - offset - n, '#')) << n;
    }
  }
}

TEST(PutBytes, AnAreaTakesTextsOneAfterAnother) {
  drell::ByteArea area;
  char* start = area.room(64);
  char* p = drell::put_bytes(start, "Posting to subtype ");
  // An empty text must hand back p as it came, so that GEN follows the blank directly.
  p = drell::put_bytes(p, "");
  p = drell::put_bytes(p, "GEN");
  EXPECT_EQ(std::string(start, p), "Posting to subtype GEN");
}

}  // namespace
