/*
 * Zeroes the four bytes at offset 14 of each packet, behind seven 16-bit fields; the equal length
 * keeps the split's offsets right.
 */
#include "tests/support/packet_bytes.h"

#include <gtest/gtest.h>

#include "common/packet_reader.h"

namespace test_support {

std::string undated(std::string file, std::int64_t first, std::int64_t last) {
  auto run = drell::split_packets(file);
  EXPECT_TRUE(run.whole);
  for (const auto& p : run.packets) {
    EXPECT_GE(p.header.daten, first);
    EXPECT_LE(p.header.daten, last);
    file.replace(p.offset + 14, 4, std::string(4, '\0'));
  }
  return file;
}

}  // namespace test_support
