/*
 * Appends packets to files in a temporary directory and checks the outcome, by the bytes on disk
 * or by the failure reported. A test builds the texts, stages the body in an anonymous file, makes
 * a header whose length covers both, and hands all of them to append_packet. That length and the
 * body size passed beside it have to agree, since a reader finds the next packet by the length.
 */
#include "common/packet_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "common/packet_reader.h"
#include "tests/support/failing_calls.h"
#include "tests/support/packet_bytes.h"
#include "tests/support/test_support.h"

namespace {

using test_support::encoded;
using test_support::read_file;
using test_support::TempDir;
using test_support::write_file;

// A staged body: an anonymous file holding the bytes, positioned at its start.
std::unique_ptr<dos::BinaryFile> staged(const std::string& body) {
  auto f = dos::BinaryFile::anonymous(test_support::plain_names().calls());
  EXPECT_NE(f, nullptr);
  EXPECT_TRUE(f->write(body));
  // Writing leaves the position at the end; without the rewind the first read of the body would
  // find nothing.
  EXPECT_TRUE(f->rewind());
  return f;
}

drell::tambheader header_for(std::string_view texts, std::size_t body_size) {
  drell::tambheader h;
  h.tosys = 1;
  h.fromsys = 12;
  h.main_type = drell::kMailByNumber;
  h.touser = 3;
  h.daten = 700000000;
  // Counts the payload alone, not the header's own 24 bytes: texts of 8 bytes and a body of 3 give
  // 11.
  h.length = static_cast<std::uint32_t>(texts.size() + body_size);
  return h;
}

TEST(AppendPacket, AppendsHeaderTextsAndTheBodyInBlocks) {
  TempDir dir;
  const std::string before = "earlier packets stay as they are";
  write_file(dir / "P28.NET", before);
  std::string texts = drell::payload_texts(drell::kMailByNumber, "", "Hi", "Ann", "Mon");
  std::string body;
  for (int i = 0; i < 100; ++i) body += "line " + std::to_string(i) + "\r\n";
  // The body has 10 * 8 + 90 * 9 = 890 bytes, so blocks of 7 leave a last block of one byte (127 *
  // 7 = 889).
  struct {
    std::size_t block;
  } cases[] = {{1}, {7}, {body.size()}, {body.size() + 1}, {0}};
  std::string expect = before;
  for (const auto& c : cases) {
    auto file = dos::AppendFile::open(test_support::plain_names(), dir / "P28.NET");
    ASSERT_NE(file, nullptr);
    auto in = staged(body);
    drell::tambheader h = header_for(texts, body.size());
    EXPECT_TRUE(
        drell::append_packet(*file, h, texts, *in, static_cast<std::int64_t>(body.size()), c.block, false))
        << c.block;
    expect += encoded(h) + texts + body;
  }
  EXPECT_EQ(read_file(dir / "P28.NET"), expect);
}

TEST(AppendPacket, EmptyBodyCreatesTheFileWithThePacketAtByteZero) {
  TempDir dir;
  std::string texts = drell::payload_texts(drell::kPostNamed, "GEN", "", "", "");
  auto file = dos::AppendFile::open(test_support::plain_names(), dir / "P1.NET");
  ASSERT_NE(file, nullptr);
  auto in = staged("");
  drell::tambheader h = header_for(texts, 0);
  h.main_type = drell::kPostNamed;
  h.touser = 0;
  ASSERT_TRUE(drell::append_packet(*file, h, texts, *in, 0, 512, true));
  // Read while the AppendFile is still open: the packet must be on disk once append_packet has
  // returned.
  drell::PacketRun run = drell::split_packets(read_file(dir / "P1.NET"));
  ASSERT_EQ(run.packets.size(), 1u);
  EXPECT_TRUE(run.whole);
  EXPECT_EQ(run.packets[0].header.length, 3u + 1 + 1 + 2 + 2);  // GEN, subject, sender, date
  EXPECT_EQ(run.packets[0].addressing, "GEN");
  EXPECT_EQ(run.packets[0].body, "");
}

TEST(AppendPacket, ABodyThatCannotBeReadWholeLeavesNothingOfThePacket) {
  TempDir dir;
  const std::string before = encoded(header_for("", 0));
  write_file(dir / "P28.NET", before);
  std::string texts = drell::payload_texts(drell::kMailByNumber, "", "S", "F", "D");
  const std::string body(30000, 'b');  // more than the file buffers: part reaches the disk
  struct {
    const char* name;
    std::int64_t claimed;  // the size the caller believes the body has
  } cases[] = {{"one byte short", 30001}, {"far short", 90000}};
  // Blocks of 4096 run short at the eighth, as 7 * 4096 = 28672 leaves 1328 of the 30000 bytes.
  // The file is still open at the comparison, so taking the part packet back cannot wait for its
  // closing.
  for (const auto& c : cases) {
    auto file = dos::AppendFile::open(test_support::plain_names(), dir / "P28.NET");
    ASSERT_NE(file, nullptr);
    auto in = staged(body);
    drell::tambheader h = header_for(texts, static_cast<std::size_t>(c.claimed));
    EXPECT_FALSE(drell::append_packet(*file, h, texts, *in, c.claimed, 4096, false)) << c.name;
    EXPECT_EQ(read_file(dir / "P28.NET"), before) << c.name;
  }
}

TEST(AppendPacket, AFailedWriteIsReported) {
  if (!test_support::file_exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  TempDir dir;
  // Writes to /dev/full fail with ENOSPC, so the symlink acts as a full disk under a packet file's
  // name.
  ASSERT_EQ(::symlink("/dev/full", (dir / "P28.NET").c_str()), 0);
  auto file = dos::AppendFile::open(test_support::plain_names(), dir / "P28.NET");
  ASSERT_NE(file, nullptr);
  std::string texts = drell::payload_texts(drell::kMailByNumber, "", "S", "F", "D");
  auto in = staged("x\r\n");
  EXPECT_FALSE(drell::append_packet(*file, header_for(texts, 3), texts, *in, 3, 512, false));
}

}  // namespace
