// The torn-tail rule over a packet file's bytes.
#include "common/torn_tail.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/packet_bytes.h"

namespace {

using test_support::le16;
using test_support::packet_bytes;

// A literal "\0" appended as a C string would end at once and add nothing, so the NUL is built by
// count.
std::string nul(const std::string& s) { return s + std::string(1, '\0'); }

// A header takes 24 bytes. The payload here is 5 + 3 + 5 + 5 + 6 = 24 more, so kMail is 48 bytes;
// kPost is 24 + 313 = 337, and kRun is 433 with its last header at 385.
const std::string kMail = packet_bytes(1, 0, 12, 7, 0, nul("JOHN") + nul("Hi") + "ann\r\nMon\r\nbody\r\n");
const std::string kPost = packet_bytes(1, 0, 12, 3, 5, nul("Hi") + "ann\r\nMon\r\n" + std::string(300, 'b'));
const std::string kRun = kMail + kPost + kMail;

// A header with one 16-bit field changed.
std::string with_field(std::string packet, std::size_t at, unsigned value) {
  // Two bytes replace two, so the size and the later offsets hold; packet is a copy, which leaves
  // kPost as it was.
  packet.replace(at, 2, le16(value));
  return packet;
}

TEST(TornTail, WholeRunsHaveNoTail) {
  for (const std::string& file : {std::string(), kMail, kRun, packet_bytes(1, 0, 12, 26, 0, "")}) {
    auto scan = drell::scan_tail(file);
    EXPECT_EQ(scan.whole_end, file.size());
    EXPECT_FALSE(scan.torn);
  }
  EXPECT_EQ(drell::scan_tail(kRun).last_header_at, static_cast<std::int64_t>(kMail.size() + kPost.size()));
}

TEST(TornTail, PlausibleStartOfOneMorePacketIsTorn) {
  struct TornCase {
    const char* what;
    std::size_t keep;  // bytes of the last packet that stand in the file
  };
  // Ten bytes are the least that count as torn, since main_type fills bytes 8 and 9. With 10 kept
  // the file has 443 bytes, and whole_end must still be 433.
  const TornCase cases[] = {
      {"through main_type", 10},
      {"inside the header", 17},
      {"through list_len", 14},
      {"one header byte short", 23},
      {"the header alone", 24},
      {"inside the payload", 40},
      {"one byte short", kPost.size() - 1},
  };
  for (const TornCase& c : cases) {
    auto scan = drell::scan_tail(kRun + kPost.substr(0, c.keep));
    EXPECT_TRUE(scan.torn) << c.what;
    EXPECT_EQ(scan.whole_end, kRun.size()) << c.what;
  }
}

// Behind a whole packet a tail of 1 to 9 bytes is torn too, as far as its
// fields go; a file of nothing but such a stub is not known to be a packet
// file and stays.
TEST(TornTail, ShortTailsBehindAWholePacketAreTorn) {
  struct ShortCase {
    std::string tail;
    bool torn_behind_packets;
  };
  std::vector<ShortCase> cases;
  for (std::size_t n = 1; n <= 9; ++n) cases.push_back({kPost.substr(0, n), true});
  // Through fromuser (bytes 6 and 7) the field is judged: a sender user is
  // no packet of this system's.
  cases.push_back({with_field(kPost, 6, 1).substr(0, 8), false});
  cases.push_back({with_field(kPost, 6, 1).substr(0, 9), false});
  cases.push_back({with_field(kPost, 6, 0x100).substr(0, 8), false});
  // Only the part of fromuser that stands is looked at: 7 bytes hold half.
  cases.push_back({with_field(kPost, 6, 1).substr(0, 7), true});
  // Whatever the first six bytes hold: tosys, touser and fromsys take any value.
  cases.push_back({std::string(6, '\xff'), true});
  for (const ShortCase& c : cases) {
    const std::string what = std::to_string(c.tail.size()) + " bytes";
    for (const std::string& before : {kMail, kRun}) {
      auto scan = drell::scan_tail(before + c.tail);
      EXPECT_EQ(scan.torn, c.torn_behind_packets) << what;
      EXPECT_EQ(scan.whole_end, before.size()) << what;
    }
    auto alone = drell::scan_tail(c.tail);
    EXPECT_FALSE(alone.torn) << what << " alone";
    EXPECT_EQ(alone.whole_end, 0u) << what << " alone";
    // Behind foreign bytes nothing is a tail of packets.
    EXPECT_FALSE(drell::scan_tail(with_field(kPost, 8, 9) + c.tail).torn)
        << what << " behind a foreign packet";
  }
}

TEST(TornTail, AnythingElseIsLeftAlone) {
  struct KeptCase {
    const char* what;
    std::string file;
    std::size_t whole_end;
  };
  const std::string stray = "these bytes are no packet at all, and never were";
  const KeptCase cases[] = {
      {"foreign bytes", stray, 0},
      {"foreign bytes after packets", kRun + stray, kRun.size()},
      {"a tail with another main type", kRun + with_field(kPost, 8, 5).substr(0, 30), kRun.size()},
      {"a tail with a sender user", kRun + with_field(kPost, 6, 1).substr(0, 12), kRun.size()},
      {"a tail with a list", kRun + with_field(kPost, 12, 1).substr(0, 14), kRun.size()},
      {"a tail with a method", kRun + with_field(kPost, 22, 1).substr(0, 30), kRun.size()},
      // A torn packet behind foreign content is not at the end of a run.
      {"torn behind a foreign packet", kMail + with_field(kPost, 8, 9) + kPost.substr(0, 40), kMail.size()},
  };
  for (const KeptCase& c : cases) {
    auto scan = drell::scan_tail(c.file);
    EXPECT_FALSE(scan.torn) << c.what;
    EXPECT_EQ(scan.whole_end, c.whole_end) << c.what;
  }
  // A list_len that is not held whole yet is not looked at.
  EXPECT_TRUE(drell::scan_tail(kRun + with_field(kPost, 12, 1).substr(0, 13)).torn);
}

TEST(TornTail, ScanFromAKnownBoundaryReadsOnlyTheHeadersAfterIt) {
  const std::string file = kRun + kPost.substr(0, 50);
  int reads = 0;
  drell::TailScan scan;
  // Starting at 385, the scan reads the header there and, 48 bytes on, the one at 433. Reading
  // payloads would raise the count, and reading earlier packets would fail the offset check.
  ASSERT_TRUE(drell::scan_tail(
      kMail.size() + kPost.size(), file.size(),
      [&](std::uint64_t offset, char* data, std::size_t n) {
        ++reads;
        EXPECT_GE(offset, kMail.size() + kPost.size());
        file.copy(data, n, offset);
        return true;
      },
      scan));
  EXPECT_EQ(reads, 2);  // the last whole packet and the torn one
  EXPECT_TRUE(scan.torn);
  EXPECT_EQ(scan.whole_end, kRun.size());
  // A reader that fails makes scan_tail itself return false.
  EXPECT_FALSE(drell::scan_tail(
      0, file.size(), [](std::uint64_t, char*, std::size_t) { return false; }, scan));
}

}  // namespace
