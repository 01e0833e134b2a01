// The buffered walk of a packet file's headers, and the walk over its bytes
// in memory, against the rule walked one header at a time: the same
// result, the same failures, fewer reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "common/torn_tail.h"
#include "tests/support/packet_bytes.h"

namespace {

using test_support::le16;
using test_support::packet_bytes;

// A file's bytes behind a read_at that can fail: at a bad byte (a read that
// covers it fails), or past a foreign truncation (a read that reaches past
// `cut` comes short, which read_at reports as a failure).  It counts the
// reads and checks that each lies inside [from, size) and within `window`.
struct Disk {
  std::string bytes;
  std::uint64_t from = 0;
  std::size_t window = drell::kHeaderSize;
  std::int64_t bad = -1;           // -1: no bad byte
  std::uint64_t cut = UINT64_MAX;  // the file's end after the truncation
  int reads = 0;
  std::uint64_t bytes_read = 0;

  drell::ReadAtFn reader() {
    return [this](std::uint64_t offset, char* data, std::size_t n) {
      ++reads;
      bytes_read += n;
      EXPECT_GE(offset, std::min<std::uint64_t>(from, bytes.size()));
      EXPECT_LE(offset + n, bytes.size());
      EXPECT_LE(n, std::max(window, drell::kHeaderSize));
      if (bad >= 0 && static_cast<std::uint64_t>(bad) >= offset &&
          static_cast<std::uint64_t>(bad) < offset + n) {
        return false;
      }
      if (offset + n > cut) return false;
      std::memcpy(data, bytes.data() + offset, n);
      return true;
    };
  }
};

struct Walks {
  bool plain_ok = false;
  bool buffered_ok = false;
  drell::TailScan plain;
  drell::TailScan buffered;
};

Walks walk_both(Disk& disk) {
  Walks w;
  Disk plain_disk = disk;
  plain_disk.window = drell::kHeaderSize;
  w.plain_ok = drell::scan_tail(disk.from, disk.bytes.size(), plain_disk.reader(), w.plain);
  w.buffered_ok =
      drell::scan_tail_buffered(disk.from, disk.bytes.size(), disk.reader(), w.buffered, disk.window);
  return w;
}

// The two scans agree, field by field.
void expect_same(const drell::TailScan& a, const drell::TailScan& b, const std::string& what) {
  EXPECT_EQ(a.whole_end, b.whole_end) << what;
  EXPECT_EQ(a.last_header_at, b.last_header_at) << what;
  EXPECT_EQ(a.torn, b.torn) << what;
  if (a.last_header_at >= 0) {
    EXPECT_EQ(a.last_header, b.last_header) << what;
  }
}

// A packet of this system with `length` payload bytes drawn from `rng`.
std::string random_packet(std::mt19937& rng, std::size_t length) {
  static const unsigned kTypes[] = {2, 3, 7, 26};
  std::string payload(length, '\0');
  for (char& c : payload) c = static_cast<char>(rng());
  return packet_bytes(rng() % 100, rng() % 3, 28, kTypes[rng() % 4], rng() % 5, payload);
}

// A payload length near one that matters for a window: a few bytes, an
// eighth of the window (where the walk changes its reads), the window
// itself, or anything up to three windows.
std::size_t random_length(std::mt19937& rng, std::size_t window) {
  auto near = [&](std::size_t at) {
    const std::size_t span = 40;
    const std::size_t low = at > span ? at - span : 0;
    return low + rng() % (2 * span + 1);
  };
  const std::size_t w = std::max(window, drell::kHeaderSize);
  switch (rng() % 5) {
    case 0:
      return rng() % 40;
    case 1:
      return near(w / 8 > drell::kHeaderSize ? w / 8 - drell::kHeaderSize : 0);
    case 2:
      return near(w > drell::kHeaderSize ? w - drell::kHeaderSize : 0);
    case 3:
      return near(w);
    default:
      return rng() % (3 * w + 1);
  }
}

// What may follow a run of whole packets: nothing, foreign bytes, a packet
// with one implausible field, or the start of one more packet.
std::string random_tail(std::mt19937& rng, std::size_t window) {
  std::string p = random_packet(rng, random_length(rng, window));
  switch (rng() % 5) {
    case 0:
      return "";
    case 1: {
      std::string junk(1 + rng() % 100, '\0');
      for (char& c : junk) c = static_cast<char>(rng());
      return junk;
    }
    case 2: {
      static const std::size_t kFields[] = {6, 8, 12, 22};
      p.replace(kFields[rng() % 4], 2, le16(5 + rng() % 100));
      return p;
    }
    default:
      return p.substr(0, rng() % p.size());
  }
}

const std::size_t kWindows[] = {24, 25, 64, 100, 1000, 4096, drell::kTailWindow};

TEST(TailWalk, AgreesWithTheRuleOnGeneratedFiles) {
  std::mt19937 rng(20261222);
  for (int round = 0; round < 3000; ++round) {
    Disk disk;
    disk.window = kWindows[rng() % std::size(kWindows)];
    std::vector<std::uint64_t> starts;
    const int packets = static_cast<int>(rng() % (disk.window >= 4096 ? 12 : 40));
    for (int i = 0; i < packets; ++i) {
      starts.push_back(disk.bytes.size());
      disk.bytes += random_packet(rng, random_length(rng, disk.window));
    }
    disk.bytes += random_tail(rng, disk.window);
    if (rng() % 3 == 0) disk.bytes += random_packet(rng, random_length(rng, disk.window));

    switch (rng() % 4) {
      case 0:
        disk.from = 0;
        break;
      case 1:
        disk.from = starts.empty() ? 0 : starts[rng() % starts.size()];
        break;
      case 2:
        disk.from = disk.bytes.size() + rng() % 3;
        break;
      default:
        disk.from = starts.empty() ? 0 : starts.back();
    }
    switch (rng() % 4) {
      case 0:
        if (!disk.bytes.empty()) disk.bad = static_cast<std::int64_t>(rng() % disk.bytes.size());
        break;
      case 1:
        disk.cut = disk.bytes.empty() ? 0 : rng() % disk.bytes.size();
        break;
      default:
        break;
    }
    const std::string what = "round " + std::to_string(round) + ", window " + std::to_string(disk.window) +
                             ", " + std::to_string(disk.bytes.size()) + " bytes from " +
                             std::to_string(disk.from) + ", bad " + std::to_string(disk.bad) + ", cut " +
                             std::to_string(disk.cut);
    const Walks w = walk_both(disk);
    ASSERT_EQ(w.plain_ok, w.buffered_ok) << what;
    if (w.plain_ok) expect_same(w.plain, w.buffered, what);
    if (disk.from == 0 && disk.bad < 0 && disk.cut == UINT64_MAX) {
      ASSERT_TRUE(w.buffered_ok) << what;
      expect_same(drell::scan_tail(disk.bytes), w.buffered, what);
    }
  }
}

TEST(TailWalk, AgreesWithTheRuleAtEveryCutOfAFile) {
  // A file cut at every offset: each cut leaves a torn tail, a stub or a
  // whole run, and a window that ends anywhere in a header.
  std::mt19937 rng(7);
  for (std::size_t window : {24ul, 64ul, 100ul, 300ul, 4096ul}) {
    std::string file;
    for (int i = 0; i < 30; ++i) file += random_packet(rng, random_length(rng, window));
    file += random_tail(rng, window);
    for (std::size_t keep = 0; keep <= file.size(); ++keep) {
      Disk disk;
      disk.bytes = file.substr(0, keep);
      disk.window = window;
      const Walks w = walk_both(disk);
      ASSERT_TRUE(w.buffered_ok);
      expect_same(drell::scan_tail(disk.bytes), w.buffered,
                  "window " + std::to_string(window) + ", cut at " + std::to_string(keep));
      drell::TailScan mapped;
      drell::scan_tail_mapped(disk.bytes.data(), 0, 0, disk.bytes.size(), mapped);
      expect_same(drell::scan_tail(disk.bytes), mapped, "in memory, cut at " + std::to_string(keep));
    }
  }
}

// The walk over the bytes in memory, as over a mapping from the page at or
// below the start (pages of 1 to 4096 bytes here), against the walk header
// by header: the same result on generated files, from every kind of start.
TEST(TailWalk, TheWalkInMemoryAgreesWithTheRule) {
  std::mt19937 rng(22122026);
  const std::uint64_t kPages[] = {1, 7, 64, 4096};
  for (int round = 0; round < 3000; ++round) {
    const std::size_t window = kWindows[rng() % std::size(kWindows)];
    std::string bytes;
    std::vector<std::uint64_t> starts;
    const int packets = static_cast<int>(rng() % (window >= 4096 ? 12 : 40));
    for (int i = 0; i < packets; ++i) {
      starts.push_back(bytes.size());
      bytes += random_packet(rng, random_length(rng, window));
    }
    bytes += random_tail(rng, window);
    std::uint64_t from = 0;
    switch (rng() % 4) {
      case 0:
        break;
      case 1:
        from = starts.empty() ? 0 : starts[rng() % starts.size()];
        break;
      case 2:
        from = bytes.size() + rng() % 3;
        break;
      default:
        from = starts.empty() ? 0 : starts.back();
    }
    const std::uint64_t page = kPages[rng() % std::size(kPages)];
    const std::uint64_t at = std::min<std::uint64_t>(from, bytes.size()) / page * page;
    Disk disk;
    disk.bytes = bytes;
    disk.from = from;
    drell::TailScan plain, mapped, mixed;
    ASSERT_TRUE(drell::scan_tail(from, bytes.size(), disk.reader(), plain));
    // Only the bytes from `at` on are at hand, in a buffer of their own.
    const std::string held = bytes.substr(static_cast<std::size_t>(at));
    const std::string what = "round " + std::to_string(round) + ", " + std::to_string(bytes.size()) +
                             " bytes from " + std::to_string(from) + ", held from " + std::to_string(at);
    drell::scan_tail_mapped(held.data(), at, from, bytes.size(), mapped);
    expect_same(plain, mapped, what);
    // Headers after large packets read, the rest taken from memory.
    const int reads_before = disk.reads;
    ASSERT_TRUE(drell::scan_tail_mapped(held.data(), at, from, bytes.size(), disk.reader(), mixed)) << what;
    expect_same(plain, mixed, what + ", mixed");
    // A read that fails fails the walk, and only where the walk header by
    // header fails too.
    if (disk.reads > reads_before && !bytes.empty()) {
      disk.bad = static_cast<std::int64_t>(rng() % bytes.size());
      drell::TailScan p2, m2;
      const bool plain_ok = drell::scan_tail(from, bytes.size(), disk.reader(), p2);
      const bool mixed_ok = drell::scan_tail_mapped(held.data(), at, from, bytes.size(), disk.reader(), m2);
      if (plain_ok) {
        ASSERT_TRUE(mixed_ok) << what << ", bad " << disk.bad;
        expect_same(p2, m2, what + ", bad byte");
      }
    }
  }
}

TEST(TailWalk, OnAMappingOnlyHeadersAfterLargePacketsAreRead) {
  std::mt19937 rng(4);
  Disk disk;
  std::vector<std::size_t> lengths;
  for (int i = 0; i < 200; ++i) {
    lengths.push_back(rng() % 2 ? 100 : 9000);
    disk.bytes += random_packet(rng, lengths.back());
  }
  drell::TailScan r;
  ASSERT_TRUE(drell::scan_tail_mapped(disk.bytes.data(), 0, 0, disk.bytes.size(), disk.reader(), r));
  EXPECT_EQ(r.whole_end, disk.bytes.size());
  int large = 0;
  for (std::size_t i = 0; i + 1 < lengths.size(); ++i) {
    large += lengths[i] + drell::kHeaderSize > drell::kMappedStep;
  }
  EXPECT_EQ(disk.reads, large);
}

// The walk lets go of what is behind it: told every megabyte or so, at a
// packet's start, and never looking back at what it was told it is done
// with (here overwritten as soon as it is told).
TEST(TailWalk, OnAMappingTheBytesBehindTheWalkAreLetGo) {
  std::mt19937 rng(5);
  for (std::size_t length : {std::size_t{100}, std::size_t{2000}, std::size_t{30000}}) {
    std::string bytes;
    while (bytes.size() < 5 * drell::kMappedRelease) bytes += random_packet(rng, length);
    bytes += random_packet(rng, length).substr(0, 40);
    const drell::TailScan expected = drell::scan_tail(bytes);
    std::string held = bytes;
    std::vector<std::uint64_t> told;
    const drell::WalkedFn walked = [&](std::uint64_t offset) {
      told.push_back(offset);
      std::fill(held.begin(), held.begin() + static_cast<std::ptrdiff_t>(offset), '\xff');
    };
    Disk disk;
    disk.bytes = bytes;
    drell::TailScan r;
    ASSERT_TRUE(drell::scan_tail_mapped(held.data(), 0, 0, bytes.size(), disk.reader(), r, walked));
    expect_same(expected, r, "packets of " + std::to_string(length));
    EXPECT_GE(told.size(), 4u);
    std::uint64_t last = 0;
    for (std::uint64_t at : told) {
      EXPECT_GE(at - last, drell::kMappedRelease);
      EXPECT_LT(at - last, drell::kMappedRelease + length + drell::kHeaderSize + 1);
      last = at;
    }
  }
}

TEST(TailWalk, AReadThatFailsOnlyInABodyIsNoFailure) {
  // Five packets of 40 bytes in a window of 1000: the first window read
  // covers them all, and with them bytes that the rule never reads.
  std::mt19937 rng(1);
  Disk disk;
  for (int i = 0; i < 5; ++i) disk.bytes += random_packet(rng, 16);
  disk.window = 1000;
  struct FaultCase {
    const char* what;
    std::int64_t bad;
    std::uint64_t cut;
    bool ok;
  };
  const FaultCase cases[] = {
      {"a bad byte in a body", 2 * 40 + 30, UINT64_MAX, true},
      {"a bad byte in a header", 3 * 40 + 5, UINT64_MAX, false},
      {"cut inside the last header", -1, 4 * 40 + 10, false},
      {"cut inside the last body", -1, 4 * 40 + 30, true},  // only headers are read
      {"cut to nothing", -1, 0, false},
  };
  for (const FaultCase& c : cases) {
    disk.bad = c.bad;
    disk.cut = c.cut;
    const Walks w = walk_both(disk);
    EXPECT_EQ(w.plain_ok, c.ok) << c.what;
    EXPECT_EQ(w.buffered_ok, c.ok) << c.what;
    if (c.ok) expect_same(w.plain, w.buffered, c.what);
  }
}

TEST(TailWalk, SmallPacketsAreReadAWindowAtATime) {
  std::mt19937 rng(2);
  Disk disk;
  for (int i = 0; i < 10000; ++i) disk.bytes += random_packet(rng, 2000);
  disk.window = drell::kTailWindow;
  const Walks w = walk_both(disk);
  ASSERT_TRUE(w.buffered_ok);
  EXPECT_EQ(w.buffered.whole_end, disk.bytes.size());
  EXPECT_LE(disk.reads, static_cast<int>(disk.bytes.size() / (drell::kTailWindow - 2024)) + 2);
}

TEST(TailWalk, LargePacketsCostOnlyTheirHeaders) {
  std::mt19937 rng(3);
  Disk disk;
  const int packets = 300;
  for (int i = 0; i < packets; ++i) disk.bytes += random_packet(rng, 30000);
  disk.window = drell::kTailWindow;
  const Walks w = walk_both(disk);
  ASSERT_TRUE(w.buffered_ok);
  EXPECT_EQ(w.buffered.last_header_at,
            static_cast<std::int64_t>((packets - 1) * (30000 + drell::kHeaderSize)));
  // The first read is a window: nothing is known of the packets yet.
  EXPECT_LE(disk.bytes_read, drell::kTailWindow + packets * drell::kHeaderSize);
}

}  // namespace
