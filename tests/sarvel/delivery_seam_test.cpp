// The deliveries of one message where the disk refuses a call that no
// unprivileged test can make a real disk refuse: a packet file's fsync, one
// write of a packet or of DRELL.LOG.  What is pinned is what a mail
// transport relies on: a run that reports a delivery leaves its packet on
// disk, a run that fails (status 75, tried again whole) leaves nothing of
// the recipients it did not report, so that the retry delivers every
// recipient once.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <string>
#include <vector>

#include "common/fatal.h"
#include "common/gateway_config.h"
#include "common/packet_reader.h"
#include "platform/ascii.h"
#include "platform/binary_file.h"
#include "platform/file_calls.h"
#include "sarvel/delivery.h"
#include "tests/support/failing_calls.h"
#include "tests/support/test_support.h"

namespace {

using test_support::read_file;
using test_support::write_file;

// A disk that refuses the n-th fsync, or the n-th write to a file whose
// name ends in `counted_file`, counting from 1 (0: none refused).
using Disk = test_support::FailingCalls;

class DeliverySeam : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::make_dirs(net);
    set_log(false);
    // The packet file exists: its one flush is the packet file's own, with
    // no directory entry to flush beside it.
    write_file(net + "P28.NET", "");
  }

  void set_log(bool on) {
    write_file(dir / "TAMB.INI", std::string("[DRELL]\r\nLOGFILE=") + (on ? "Y" : "N") + "\r\nGATEWAY bbs " +
                                     net + " s 1 7\r\n");
  }

  struct Outcome {
    bool failed = false;  // the run stopped: the transport tries it again
    std::string message;  // what it stopped with
    std::string out;      // everything printed
  };

  // One run of sarvel -d for each of `recipients`, through `calls`.
  Outcome deliver(const std::vector<std::string>& recipients, Disk& calls) {
    Outcome o;
    dos::NameResolver names(calls, true);
    sarvel::DeliveryState st(names);
    st.path = dir.path();
    st.envelope = true;
    sarvel::Message msg;
    msg.fromname = "ann";
    msg.toname = recipients;
    const std::string body = "hello\r\n";
    auto tmp = dos::BinaryFile::anonymous(test_support::plain_names().calls());
    EXPECT_TRUE(tmp && tmp->write(body));
    msg.tmpsize = static_cast<std::uint16_t>(body.size());
    o.out = test_support::printed([&] {
      try {
        drell::read_ini(names, st.path, st.logging);
        sarvel::deliver_all(st, msg, *tmp);
      } catch (const drell::FatalError& e) {
        o.failed = true;
        o.message = e.message;
      }
    });
    return o;
  }

  // The users the packets of P28.NET go to, in order.
  std::string users() const {
    const drell::PacketRun run = drell::split_packets(read_file(net + "P28.NET"));
    EXPECT_TRUE(run.whole);
    std::string names;
    for (const auto& p : run.packets) names += p.addressing + ";";
    return names;
  }

  // The transport's way: a run that failed is made again whole, on a disk
  // that works now.
  void retry_until_delivered(const std::vector<std::string>& recipients, Outcome o) {
    for (int tries = 0; o.failed && tries < 3; ++tries) {
      Disk working;
      o = deliver(recipients, working);
    }
    EXPECT_FALSE(o.failed) << o.message;
  }

  test_support::TempDir dir;
  std::string net = dir / "net/";
  const std::string write_failed = "Could not write to " + ascii::to_upper(net) + "P28.NET, exiting.\n";
};

// Two recipients on one packet file: one open, both packets, one flush,
// then both lines.  A failed flush, whichever it is, leaves neither packet
// and no line, so the retry delivers each once; a flush per recipient
// would report the first before the second failed, and the retry would
// deliver the first twice.
TEST_F(DeliverySeam, TwoRecipientsOnOneFileAreFlushedOnceSoARetryDeliversEachOnce) {
  Disk counting;
  Outcome o = deliver({"a@bbs", "b@bbs"}, counting);
  EXPECT_FALSE(o.failed);
  EXPECT_EQ(counting.fsyncs, 1);
  EXPECT_EQ(users(), "A;B;");

  for (int at = 1; at <= 2; ++at) {
    SCOPED_TRACE(at);
    write_file(net + "P28.NET", "");
    Disk disk;
    disk.fail_fsync_at = at;
    o = deliver({"a@bbs", "b@bbs"}, disk);
    if (o.failed) {
      EXPECT_EQ(o.out, "");  // nothing reported
      EXPECT_EQ(o.message, write_failed);
      EXPECT_EQ(users(), "");
    }
    retry_until_delivered({"a@bbs", "b@bbs"}, o);
    EXPECT_EQ(users(), "A;B;");
  }
}

// A flush that fails takes every packet of the batch out again, not only
// the last: none of them is known to be on disk, none was reported.
TEST_F(DeliverySeam, AFailedFlushTakesOutEveryUnreportedPacket) {
  const std::string earlier = read_file(net + "P28.NET");
  Disk working;
  deliver({"old@bbs"}, working);
  const std::string before = read_file(net + "P28.NET");
  ASSERT_NE(before, earlier);
  Disk disk;
  disk.fail_fsync_at = 1;
  const Outcome o = deliver({"a@bbs", "b@bbs", "c@bbs"}, disk);
  EXPECT_TRUE(o.failed);
  EXPECT_EQ(o.message, write_failed);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(read_file(net + "P28.NET"), before);
}

// The second recipient's packet cannot be written: the first, written and
// then flushed and reported, stays; nothing of the second does.
TEST_F(DeliverySeam, AFailedWriteOfTheSecondPacketLeavesTheFirstReportedAndWhole) {
  Disk disk;
  disk.counted_file = "P28.NET";
  disk.fail_write_at = 2;  // one write for each packet of a small message
  const Outcome o = deliver({"a@bbs", "b@bbs"}, disk);
  EXPECT_TRUE(o.failed);
  EXPECT_EQ(o.message, write_failed);
  EXPECT_EQ(o.out, "Mail from ann to a@bbs delivered.\n");
  EXPECT_EQ(users(), "A;");
}

// With -d the log is no reason to stop: the packets are on disk, and a
// retry would append them again.  Each failed line is said after its
// delivery line and cut back out of the log, the recipients after it are
// delivered and logged, and the run ends well.
TEST_F(DeliverySeam, ALogWriteThatFailsIsSaidAndTheRunGoesOn) {
  set_log(true);
  const std::string old_log = "Jan 01 00:00:00 2027\r\nMail from x to y@bbs delivered.\r\r\n";
  write_file(dir / "DRELL.LOG", old_log);
  Disk disk;
  disk.counted_file = "DRELL.LOG";
  disk.fail_write_at = 2;  // the second recipient's entry
  const Outcome o = deliver({"a@bbs", "b@bbs", "c@bbs"}, disk);
  EXPECT_FALSE(o.failed) << o.message;
  EXPECT_EQ(
      o.out,
      "Mail from ann to a@bbs delivered.\nMail from ann to b@bbs delivered.\nCould not log the delivery to " +
          dir.path() + "DRELL.LOG.\nMail from ann to c@bbs delivered.\n");
  EXPECT_EQ(users(), "A;B;C;");
  const std::string log = read_file(dir / "DRELL.LOG");
  ASSERT_EQ(log.substr(0, old_log.size()), old_log);
  const std::string added = log.substr(old_log.size());
  EXPECT_NE(added.find("Mail from ann to a@bbs delivered.\r\r\n"), std::string::npos);
  EXPECT_EQ(added.find("to b@"), std::string::npos);
  EXPECT_NE(added.find("Mail from ann to c@bbs delivered.\r\r\n"), std::string::npos);
  // Whole entries only: a stamp line, the delivery line, for each of two.
  EXPECT_EQ(std::count(added.begin(), added.end(), '\n'), 4);
}

}  // namespace
