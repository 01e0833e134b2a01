// The gateway pass where the disk refuses: a spool directory that cannot
// be listed, a batch that cannot be deleted.  Both stop the run instead of
// passing in silence (and posting the batch again on every later run).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "common/fatal.h"
#include "common/packet_reader.h"
#include "platform/ascii.h"
#include "tests/support/failing_calls.h"
#include "tests/support/packet_bytes.h"
#include "tests/support/test_support.h"
#include "tolvan/driver.h"

namespace {

using test_support::list_dir;
using test_support::read_file;
using test_support::write_file;

class GatewayPass : public ::testing::Test {
 protected:
  void SetUp() override {
    st.path = dir.path();
    test_support::make_dirs(spool);
    test_support::make_dirs(net);
    write_file(st.path + "TAMB.INI", "[DRELL]\r\nGATEWAY news " + net + " " + spool + " 1 12\r\n");
    write_file(st.path + "NEWS.LST", "5 comp.a\r\n");
    write_file(spool + "D.DAT", "#! rnews\nNewsgroups: comp.a\n\nx\n");
    write_file(spool + "D.XQT", "x");
    st.tempdir = dir / "tmp/";
    test_support::make_dirs(st.tempdir);
  }

  // The message the pass stopped with; empty when it did not stop.
  std::string pass() {
    std::string message;
    test_support::printed([&] {
      try {
        tolvan::gateway_pass(st, 1);
      } catch (const drell::FatalError& e) {
        message = e.message;
      }
    });
    return message;
  }

  test_support::TempDir dir;
  std::string spool = dir / "spool/";
  std::string net = dir / "net/";
  test_support::FailingCalls calls;
  dos::NameResolver names{calls, true};
  tolvan::RunState st{names};
};

TEST_F(GatewayPass, BatchThatCannotBeDeletedStopsTheRun) {
  calls.fail_unlink = true;
  EXPECT_EQ(pass(), "Could not delete " + ascii::to_upper(spool) + "D.DAT, exiting.\n");
  // Its packets are on disk; it stays, with its companions.
  EXPECT_EQ(drell::split_packets(read_file(net + "P1.NET")).packets.size(), 1u);
  EXPECT_EQ(list_dir(spool), (std::vector<std::string>{"D.DAT", "D.XQT"}));
}

// Packets that cannot be flushed to disk are not known to be there: the
// batch stays, with its companions, and the run stops saying why, so that
// a crash cannot lose the articles the batch held.
TEST_F(GatewayPass, PacketFileThatCannotBeFlushedKeepsTheBatch) {
  calls.fail_fsync = true;
  EXPECT_EQ(pass(), "Could not flush " + ascii::to_upper(net) + "P1.NET to disk, exiting.\n");
  EXPECT_GE(calls.fsyncs, 1);
  EXPECT_EQ(list_dir(spool), (std::vector<std::string>{"D.DAT", "D.XQT"}));
}

TEST_F(GatewayPass, SpoolThatCannotBeReadStopsTheRun) {
  calls.fail_opendir = true;
  EXPECT_EQ(pass(), "Could not read " + ascii::to_upper(spool) + ", exiting.\n");
  EXPECT_EQ(list_dir(spool), (std::vector<std::string>{"D.DAT", "D.XQT"}));
  EXPECT_TRUE(list_dir(net).empty());
}

const std::string kWhole = test_support::packet_bytes(1, 0, 12, 3, 5, std::string("old\0f\r\nd\r\n", 10));

// The packet files of the network directory where the disk refuses: a
// listing refused is passed over without a word and the batch posted; a
// torn tail that cannot be read or cut back stops the run before any batch
// is read, as it does at an append.
TEST_F(GatewayPass, HealingWhereTheDiskRefuses) {
  const std::string torn = kWhole + kWhole.substr(0, 12);
  write_file(net + "P96.NET", torn);
  calls.unlisted = net;
  EXPECT_EQ(pass(), "");
  EXPECT_EQ(read_file(net + "P96.NET"), torn);
  EXPECT_EQ(drell::split_packets(read_file(net + "P1.NET")).packets.size(), 1u);
  EXPECT_TRUE(list_dir(spool).empty());

  write_file(spool + "D.DAT", "#! rnews\nNewsgroups: comp.a\n\nx\n");
  calls.unlisted.clear();
  calls.fail_ftruncate = true;
  EXPECT_EQ(pass(), "Could not write to " + ascii::to_upper(net) + "P96.NET, exiting.\n");
  EXPECT_EQ(read_file(net + "P96.NET"), torn);
  calls.fail_ftruncate = false;
  ::unlink((net + "P1.NET").c_str());  // read first, in byte order
  calls.fail_pread = true;
  EXPECT_EQ(pass(), "Could not read " + ascii::to_upper(net) + "P96.NET, exiting.\n");
  EXPECT_EQ(read_file(net + "P96.NET"), torn);
  EXPECT_EQ(list_dir(spool), (std::vector<std::string>{"D.DAT"}));
}

// What the run knows of a packet file does not hide a tear made since:
// a file cut short in the middle of a packet after the run wrote it is
// cut back to its last whole packet at the next gateway's turn.
TEST_F(GatewayPass, ARememberedFileCutShortInsideAPacketIsHealed) {
  EXPECT_EQ(pass(), "");
  const std::string first = read_file(net + "P1.NET");
  ASSERT_EQ(drell::split_packets(first).packets.size(), 1u);
  write_file(spool + "E.DAT", "#! rnews\nNewsgroups: comp.a\n\ny\n");
  EXPECT_EQ(pass(), "");
  const std::string both = read_file(net + "P1.NET");
  ASSERT_EQ(drell::split_packets(both).packets.size(), 2u);

  // Another writer, killed while it appended, and cut short by someone
  // heedless of the lock: the second packet torn in its middle.
  ASSERT_EQ(::truncate((net + "P1.NET").c_str(), static_cast<off_t>(first.size() + 30)), 0);
  std::string out;
  out = test_support::printed([&] { tolvan::gateway_pass(st, 1); });
  EXPECT_EQ(out, "Cut back a partial packet at the end of " + ascii::to_upper(net) + "P1.NET.\n");
  EXPECT_EQ(read_file(net + "P1.NET"), first);
}

TEST_F(GatewayPass, MissingSpoolIsNoFailure) {
  write_file(st.path + "TAMB.INI", "[DRELL]\r\nGATEWAY news " + net + " " + dir.path() + "nospool 1 12\r\n");
  EXPECT_EQ(pass(), "");
}

}  // namespace
