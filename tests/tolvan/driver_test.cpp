// The gateway pass where the disk refuses: a spool directory that cannot
// be listed, a batch that cannot be deleted.  Both stop the run instead of
// passing in silence (and posting the batch again on every later run).
#include <gtest/gtest.h>

#include "common/fatal.h"
#include "common/packet_reader.h"
#include "platform/ascii.h"
#include "tests/support/failing_calls.h"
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
    st.calls = &calls;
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
  tolvan::RunState st;
};

TEST_F(GatewayPass, BatchThatCannotBeDeletedStopsTheRun) {
  calls.fail_unlink = true;
  EXPECT_EQ(pass(), "Could not delete " + ascii::to_upper(spool) + "D.DAT, exiting.\n");
  // Its packets are on disk; it stays, with its companions.
  EXPECT_EQ(drell::split_packets(read_file(net + "P1.NET")).packets.size(), 1u);
  EXPECT_EQ(list_dir(spool), (std::vector<std::string>{"D.DAT", "D.XQT"}));
}

TEST_F(GatewayPass, SpoolThatCannotBeReadStopsTheRun) {
  calls.fail_opendir = true;
  EXPECT_EQ(pass(), "Could not read " + ascii::to_upper(spool) + ", exiting.\n");
  EXPECT_EQ(list_dir(spool), (std::vector<std::string>{"D.DAT", "D.XQT"}));
  EXPECT_TRUE(list_dir(net).empty());
}

TEST_F(GatewayPass, MissingSpoolIsNoFailure) {
  write_file(st.path + "TAMB.INI", "[DRELL]\r\nGATEWAY news " + net + " " + dir.path() + "nospool 1 12\r\n");
  EXPECT_EQ(pass(), "");
}

}  // namespace
