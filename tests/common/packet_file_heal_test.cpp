// Opening a packet file for a packet: a torn packet at its end is cut away,
// and what a run has checked once is not walked again.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "common/fatal.h"
#include "common/packet_file.h"
#include "tests/support/failing_calls.h"
#include "tests/support/packet_bytes.h"
#include "tests/support/test_support.h"

namespace {

using test_support::packet_bytes;
using test_support::read_file;
using test_support::TempDir;
using test_support::write_file;

const std::string kPost =
    packet_bytes(1, 0, 12, 3, 5, std::string("Hi\0ann\r\nMon\r\n", 13) + std::string(200, 'b'));

std::string many_posts(int n) {
  std::string run;
  for (int i = 0; i < n; ++i) run += kPost;
  return run;
}

// Every one of `count` headers, one every `step` bytes from the start, lay
// inside a read or a mapping made through `calls`.
bool read_every_header(const test_support::FailingCalls& calls, std::size_t count, std::size_t step) {
  for (std::size_t i = 0; i < count; ++i) {
    const off_t at = static_cast<off_t>(i * step);
    bool read = false;
    for (const auto& ranges : {calls.pread_ranges, calls.map_ranges}) {
      for (const auto& [offset, size] : ranges) {
        read = read || (offset <= at &&
                        at + static_cast<off_t>(drell::kHeaderSize) <= offset + static_cast<off_t>(size));
      }
    }
    if (!read) return false;
  }
  return true;
}

// Opens `name` the way both programs do; what was printed goes to `out`.
std::unique_ptr<dos::AppendFile> open_printing(const std::string& name, drell::PacketFileMemory& memory,
                                               dos::NameResolver& names, std::string& out) {
  std::unique_ptr<dos::AppendFile> file;
  out = test_support::printed([&] { file = drell::open_packet_file(names, name, memory); });
  return file;
}

TEST(OpenPacketFile, CutsATornPacketAwayAndSaysSo) {
  TempDir dir;
  const std::string run = many_posts(3);
  write_file(dir / "net/P1.NET", run + kPost.substr(0, 30));
  drell::PacketFileMemory memory;
  std::string out;
  auto file = open_printing(dir / "NET/P1.NET", memory, test_support::plain_names(), out);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(out, "Cut back a partial packet at the end of " + dir.path() + "NET/P1.NET.\n");
  EXPECT_EQ(file->size(), static_cast<std::int64_t>(run.size()));
  ASSERT_TRUE(file->write(std::string(20000, 'x')));
  file->abandon();  // a failed packet goes back to the healed size
  EXPECT_EQ(read_file(dir / "net/P1.NET"), run);
}

TEST(OpenPacketFile, ForeignBytesAndStubsAreLeftAlone) {
  TempDir dir;
  for (const std::string& bytes : {std::string("not a packet file, but a sysop's notes"), kPost.substr(0, 9),
                                   many_posts(2) + std::string("\x01\x00\x0c\x00\x01\x00\x01\x00\x03", 9)}) {
    write_file(dir / "P1.NET", bytes);
    drell::PacketFileMemory memory;
    std::string out;
    auto file = open_printing(dir / "P1.NET", memory, test_support::plain_names(), out);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(out, "");
    EXPECT_EQ(file->size(), static_cast<std::int64_t>(bytes.size()));
    EXPECT_TRUE(file->commit(false));
    EXPECT_EQ(read_file(dir / "P1.NET"), bytes);
  }
}

TEST(OpenPacketFile, AShortTailBehindAPacketIsCutAway) {
  TempDir dir;
  for (std::size_t n = 1; n <= 9; ++n) {
    write_file(dir / "P1.NET", many_posts(2) + kPost.substr(0, n));
    drell::PacketFileMemory memory;
    std::string out;
    auto file = open_printing(dir / "P1.NET", memory, test_support::plain_names(), out);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(out, "Cut back a partial packet at the end of " + dir.path() + "P1.NET.\n") << n;
    EXPECT_TRUE(file->commit(false));
    EXPECT_EQ(read_file(dir / "P1.NET"), many_posts(2)) << n;
  }
}

TEST(OpenPacketFile, ACutThatFailsStopsWithoutAppending) {
  TempDir dir;
  const std::string torn = many_posts(2) + kPost.substr(0, 100);
  write_file(dir / "P1.NET", torn);
  test_support::FailingCalls calls;
  calls.fail_ftruncate = true;
  drell::PacketFileMemory memory;
  std::string out, message;
  try {
    open_printing(dir / "P1.NET", memory, calls.names, out);
  } catch (const drell::FatalError& e) {
    message = e.message;
  }
  EXPECT_EQ(out, "");  // it never says it cut back
  EXPECT_EQ(message, "Could not write to " + dir.path() + "P1.NET, exiting.\n");
  EXPECT_EQ(read_file(dir / "P1.NET"), torn);

  calls.fail_ftruncate = false;
  calls.fail_pread = true;
  message.clear();
  try {
    open_printing(dir / "P1.NET", memory, calls.names, out);
  } catch (const drell::FatalError& e) {
    message = e.message;
  }
  EXPECT_EQ(message, "Could not read " + dir.path() + "P1.NET, exiting.\n");
  EXPECT_EQ(read_file(dir / "P1.NET"), torn);
}

// Another program, heedless of the lock, cuts the file short at the first
// read of the walk, or once the file has been mapped for the walk (then
// the walk meets the new end as a fault, or as zero bytes up to the end of
// its page), or the file cannot be mapped and is read.
TEST(OpenPacketFile, AFileCutShortDuringTheWalkCannotBeRead) {
  TempDir dir;
  const std::string name = dir / "P1.NET";
  for (off_t to : {0, 1000, 40000}) {
    write_file(name, many_posts(300));
    test_support::FailingCalls calls;
    calls.cut_to = to;
    drell::PacketFileMemory memory;
    std::string out, message;
    try {
      open_printing(name, memory, calls.names, out);
    } catch (const drell::FatalError& e) {
      message = e.message;
    }
    EXPECT_EQ(message, "Could not read " + name + ", exiting.\n") << to;
    EXPECT_EQ(out, "") << to;
    // Left as the other program left it: nothing cut, nothing grown back.
    EXPECT_TRUE(read_file(name) == many_posts(300).substr(0, static_cast<std::size_t>(to))) << to;
  }
}

// Cut short once mapped, at a page's end or inside a page, near the start,
// in the middle and in the last page of the walk: a read past the new end
// raises SIGBUS, which the walk's guard takes; the file is mapped from the
// page at or below where the walk starts, also when it starts after a
// packet that the run wrote itself.  The open stops as on a short read,
// with the status of a failure, and leaves the file as the cut left it.
TEST(OpenPacketFile, AFileCutShortOnceMappedStopsAsOnAShortRead) {
  TempDir dir;
  const std::string name = dir / "P1.NET";
  const std::string whole = many_posts(300);  // 71,100 bytes: 18 pages
  struct CutCase {
    off_t to;
    std::size_t from_packet;  // where the walk starts
  };
  const CutCase cases[] = {{0, 0},     {4096, 0},    {8192, 0},    {8000, 0},   {65536, 0},
                           {70000, 0}, {40960, 100}, {40960, 172}, {36864, 200}};
  for (const CutCase& c : cases) {
    for (bool map : {true, false}) {
      const std::string what = "cut to " + std::to_string(c.to) + ", from packet " +
                               std::to_string(c.from_packet) + (map ? ", mapped" : ", read");
      drell::PacketFileMemory memory;
      if (c.from_packet > 0) {
        // A run that appended a packet to a file of c.from_packet packets.
        write_file(name, many_posts(static_cast<int>(c.from_packet) - 1));
        auto file = drell::open_packet_file(test_support::plain_names(), name, memory);
        ASSERT_NE(file, nullptr) << what;
        const std::int64_t at = file->size();
        ASSERT_TRUE(file->write(kPost));
        ASSERT_TRUE(file->commit(false));
        memory.appended(*file, at, drell::decode_header(kPost.data()));
      }
      write_file(name, whole);
      test_support::FailingCalls calls;
      calls.cut_to = c.to;
      calls.fail_map = !map;
      std::string out, message;
      const int status = drell::run_to_exit(
          [&] {
            out = test_support::printed([&] { drell::open_packet_file(calls.names, name, memory); });
            return 0;
          },
          75, [&](const std::string& m) { message = m; });
      EXPECT_EQ(status, 75) << what;
      EXPECT_EQ(message, "Could not read " + name + ", exiting.\n") << what;
      EXPECT_EQ(out, "") << what;
      EXPECT_TRUE(read_file(name) == whole.substr(0, static_cast<std::size_t>(c.to))) << what;
    }
  }
}

// A file system that cannot map the file: the walk reads it instead, to
// the same end.
TEST(OpenPacketFile, AFileThatCannotBeMappedIsRead) {
  TempDir dir;
  const std::string name = dir / "P1.NET";
  const std::string torn = many_posts(50) + kPost.substr(0, 100);
  for (bool can_map : {true, false}) {
    write_file(name, torn);
    test_support::FailingCalls calls;
    calls.fail_map = !can_map;
    drell::PacketFileMemory memory;
    std::string out;
    auto file = open_printing(name, memory, calls.names, out);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(out, "Cut back a partial packet at the end of " + name + ".\n");
    EXPECT_EQ(file->size(), static_cast<std::int64_t>(50 * kPost.size()));
    EXPECT_EQ(calls.map_ranges.size(), can_map ? 1u : 0u);
    EXPECT_EQ(calls.preads > 0, !can_map);
    EXPECT_TRUE(file->commit(false));
    EXPECT_EQ(read_file(name), many_posts(50));
  }
}

// A file of many megabytes, walked over its mapping a megabyte at a time.
TEST(OpenPacketFile, ALongFileIsWalkedWhole) {
  TempDir dir;
  const std::string name = dir / "P1.NET";
  const std::string run = many_posts(20000);  // 4.7 MB
  write_file(name, run + kPost.substr(0, 120));
  test_support::FailingCalls calls;
  drell::PacketFileMemory memory;
  std::string out;
  auto file = open_printing(name, memory, calls.names, out);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(calls.map_ranges.size(), 1u);
  EXPECT_EQ(out, "Cut back a partial packet at the end of " + name + ".\n");
  EXPECT_EQ(file->size(), static_cast<std::int64_t>(run.size()));
  EXPECT_TRUE(file->commit(false));
  EXPECT_TRUE(read_file(name) == run);
}

// Only the part still to be checked is mapped, from its page on.
TEST(OpenPacketFile, OnlyWhatIsStillToBeCheckedIsMapped) {
  TempDir dir;
  const std::string name = dir / "P1.NET";
  write_file(name, many_posts(100));
  drell::PacketFileMemory memory;
  test_support::FailingCalls calls;
  auto file = drell::open_packet_file(calls.names, name, memory);
  ASSERT_NE(file, nullptr);
  const std::int64_t at = file->size();
  ASSERT_TRUE(file->write(kPost));
  ASSERT_TRUE(file->commit(false));
  memory.appended(*file, at, drell::decode_header(kPost.data()));
  write_file(name, read_file(name) + many_posts(3));
  calls.map_ranges.clear();
  file = drell::open_packet_file(calls.names, name, memory);
  ASSERT_NE(file, nullptr);
  const off_t from = static_cast<off_t>(101 * kPost.size());
  const off_t page = static_cast<off_t>(::sysconf(_SC_PAGESIZE));
  ASSERT_EQ(calls.map_ranges.size(), 1u);
  EXPECT_EQ(calls.map_ranges[0].first, from - from % page);
  EXPECT_EQ(calls.map_ranges[0].first + static_cast<off_t>(calls.map_ranges[0].second),
            static_cast<off_t>(104 * kPost.size()));
  EXPECT_EQ(file->size(), static_cast<std::int64_t>(104 * kPost.size()));
  EXPECT_TRUE(file->commit(false));
}

TEST(OpenPacketFile, ARunLooksOnlyAtWhatOthersAddedSinceItsLastLook) {
  TempDir dir;
  const std::string name = dir / "P1.NET";
  write_file(name, many_posts(300));
  test_support::FailingCalls calls;
  drell::PacketFileMemory memory;
  std::string out;
  auto file = open_printing(name, memory, calls.names, out);
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(read_every_header(calls, 300, kPost.size()));  // the first look walks every header
  EXPECT_TRUE(file->commit(false));

  // Our own packet, then another writer's packet and its torn successor.
  file = open_printing(name, memory, calls.names, out);
  const std::int64_t at = file->size();
  ASSERT_TRUE(file->write(kPost));
  ASSERT_TRUE(file->commit(false));
  drell::tambheader h = drell::decode_header(kPost.data());
  memory.appended(*file, at, h);
  write_file(name, read_file(name) + kPost + kPost.substr(0, 60));

  calls.preads = 0;
  file = open_printing(name, memory, calls.names, out);
  EXPECT_EQ(out, "Cut back a partial packet at the end of " + name + ".\n");
  EXPECT_LE(calls.preads, 4);  // our last header, the other writer's, the torn one
  EXPECT_EQ(file->size(), static_cast<std::int64_t>(302 * kPost.size()));
  EXPECT_TRUE(file->commit(false));

  // Nothing new: one read, to see that the last packet is still there.
  calls.preads = 0;
  file = open_printing(name, memory, calls.names, out);
  EXPECT_EQ(calls.preads, 1);
  EXPECT_TRUE(file->commit(false));

  // Forgotten: looked at from its start again, and found whole.
  memory.forget(*file);
  calls.pread_ranges.clear();
  out.clear();
  file = open_printing(name, memory, calls.names, out);
  EXPECT_TRUE(read_every_header(calls, 302, kPost.size()));
  EXPECT_EQ(out, "");
  EXPECT_TRUE(file->commit(false));

  // The file was emptied and filled again behind the run's back: looked at
  // from its start.
  const std::string other =
      packet_bytes(2, 0, 13, 26, 0, std::string("GEN\0\0\r\n\r\n", 9) + std::string(300, 'o'));
  std::string refill;
  for (int i = 0; i < 400; ++i) refill += other;
  write_file(name, refill + kPost.substr(0, 50));
  calls.pread_ranges.clear();
  file = open_printing(name, memory, calls.names, out);
  EXPECT_TRUE(read_every_header(calls, 400, other.size()));
  EXPECT_EQ(out, "Cut back a partial packet at the end of " + name + ".\n");
  EXPECT_EQ(file->size(), static_cast<std::int64_t>(refill.size()));
}

}  // namespace

namespace {

// Two packet files written to in turn: what is known of each stays its
// own, whichever was written to last, and forgetting one leaves the other.
TEST(OpenPacketFile, FilesWrittenToInTurnAreEachRememberedApart) {
  TempDir dir;
  const std::string names[] = {dir / "P1.NET", dir / "P2.NET"};
  for (const std::string& name : names) write_file(name, many_posts(20));
  test_support::FailingCalls calls;
  drell::PacketFileMemory memory;
  std::string out;
  for (int turn = 0; turn < 6; ++turn) {
    const std::string& name = names[turn % 2];
    calls.preads = 0;
    auto file = open_printing(name, memory, calls.names, out);
    ASSERT_NE(file, nullptr);
    if (turn >= 2) {
      EXPECT_EQ(calls.preads, 1) << turn;  // only its last header, read back
    }
    const std::int64_t at = file->size();
    EXPECT_EQ(at, static_cast<std::int64_t>((20 + turn / 2) * kPost.size())) << turn;
    ASSERT_TRUE(file->write(kPost));
    ASSERT_TRUE(file->commit(false));
    memory.appended(*file, at, drell::decode_header(kPost.data()));
  }

  // Another writer tears the end of the file not written to last.
  write_file(names[0], read_file(names[0]) + kPost.substr(0, 30));
  auto file = open_printing(names[0], memory, calls.names, out);
  EXPECT_EQ(out, "Cut back a partial packet at the end of " + names[0] + ".\n");
  EXPECT_EQ(file->size(), static_cast<std::int64_t>(23 * kPost.size()));
  ASSERT_TRUE(file->commit(false));

  // The file written to last is forgotten; the other is still known.
  file = open_printing(names[1], memory, calls.names, out);
  const std::int64_t at = file->size();
  ASSERT_TRUE(file->write(kPost));
  ASSERT_TRUE(file->commit(false));
  memory.appended(*file, at, drell::decode_header(kPost.data()));
  file = open_printing(names[1], memory, calls.names, out);
  memory.forget(*file);
  ASSERT_TRUE(file->commit(false));
  calls.preads = 0;
  file = open_printing(names[0], memory, calls.names, out);
  EXPECT_EQ(calls.preads, 1);
  ASSERT_TRUE(file->commit(false));
  calls.pread_ranges.clear();
  calls.map_ranges.clear();
  file = open_printing(names[1], memory, calls.names, out);
  EXPECT_TRUE(read_every_header(calls, 24, kPost.size()));
  ASSERT_TRUE(file->commit(false));
}

}  // namespace

namespace {

// DRELL_PLAIN's memory remembers nothing and maps nothing: every open walks
// the file from its start by reads, and cuts what the remembering one cuts.
TEST(OpenPacketFile, APlainMemoryWalksEveryOpenFromTheStartByReads) {
  TempDir dir;
  const std::string name = dir / "P1.NET";
  write_file(name, many_posts(50));
  test_support::FailingCalls calls;
  drell::PacketFileMemory memory(true);
  std::string out;
  for (int look = 0; look < 2; ++look) {
    calls.pread_ranges.clear();
    auto file = open_printing(name, memory, calls.names, out);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(out, "");
    EXPECT_TRUE(read_every_header(calls, 50, kPost.size())) << "look " << look;
    const std::int64_t at = file->size();
    ASSERT_TRUE(file->write(kPost));
    ASSERT_TRUE(file->commit(false));
    memory.appended(*file, at, drell::decode_header(kPost.data()));
  }
  EXPECT_TRUE(calls.map_ranges.empty());
  write_file(name, read_file(name) + kPost.substr(0, 60));
  auto file = open_printing(name, memory, calls.names, out);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(out, "Cut back a partial packet at the end of " + name + ".\n");
  EXPECT_EQ(file->size(), static_cast<std::int64_t>(52 * kPost.size()));
  EXPECT_TRUE(file->commit(false));
}

}  // namespace
