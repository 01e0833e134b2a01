// sarvel behind a real Exim (Debian's exim4 4.96, unpacked by
// scripts/fetch-exim): a private instance routes the BBS's domains to a
// pipe transport set as the README tells a sysop to set it, one recipient
// per run.  Messages are submitted as sendmail does and the packets, the
// queue and what the sender gets back are checked.  Skipped where root,
// the unpacked packages or a private mount namespace are missing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>

#include "tests/sarvel/behind_mta.h"
#include "tests/sarvel/transport_message.h"
#include "tests/support/private_exim.h"
#include "tests/support/test_support.h"

namespace {

using behind_mta::count;
using test_support::PrivateExim;
using test_support::read_file;
using transport_message::kListMessage;

class SarvelExim : public behind_mta::SarvelBehindMta {
 protected:
  void SetUp() override {
    if (std::string why = PrivateExim::available(); !why.empty()) GTEST_SKIP() << why;
    exim = std::make_unique<PrivateExim>();
    lay_bbs(*exim);
    // The README's transport, with the test's BBS directory and user.
    const std::string transport = std::string("  user = ") + PrivateExim::bbs_user() + "\n" +
                                  "  command = /bin/sh -c 'exec " + bbs() + "sarvel -d \"\\$RECIPIENT\"'\n" +
                                  "  message_prefix =\n"
                                  "  message_suffix =\n"
                                  "  temp_errors = 73:75\n"
                                  "  return_fail_output\n"
                                  "  log_output\n";
    exim->configure({"bbs.example.org", "other.example.org"}, transport);
    std::string error;
    ASSERT_TRUE(exim->start(error)) << error;
  }

  void TearDown() override {
    if (!exim) return;
    EXPECT_EQ(exim->panic_log(), "");
    exim->stop();
  }

  bool queue_empty() { return exim->queue().empty(); }

  std::unique_ptr<PrivateExim> exim;
};

TEST_F(SarvelExim, OnePacketPerEnvelopeRecipient) {
  ASSERT_EQ(exim->submit(kListMessage, "ann@sender.test",
                         {"john.smith@bbs.example.org", "mary@bbs.example.org", "12-34@bbs.example.org"}),
            0);
  const std::string log = exim->log();
  EXPECT_EQ(count(log, " R=bbs T=bbs_pipe\n"), 3u) << log;  // a run each, all delivered
  EXPECT_EQ(count(log, " Completed\n"), 1u) << log;
  EXPECT_TRUE(queue_empty()) << exim->queue();

  expect_three_delivered();
  EXPECT_EQ(exim->returned(), "");
}

TEST_F(SarvelExim, UnwritablePacketFileDefersThenDeliversOnce) {
  lock_second_gateway();
  ASSERT_EQ(
      exim->submit(kListMessage, "ann@sender.test", {"john.smith@bbs.example.org", "mary@other.example.org"}),
      0);
  const std::string log = exim->log();
  EXPECT_NE(log.find("<mary@other.example.org>: bbs_pipe transport output: Could not open "),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("NET2/P28.NET for writing.\n"), std::string::npos) << log;
  EXPECT_NE(log.find("== mary@other.example.org R=bbs T=bbs_pipe defer (0): Child process of bbs_pipe "
                     "transport returned 75"),
            std::string::npos)
      << log;
  const std::string queued = exim->queue();
  EXPECT_NE(queued.find("  mary@other.example.org"), std::string::npos) << queued;
  EXPECT_NE(queued.find("D john.smith@bbs.example.org"), std::string::npos) << queued;  // done
  EXPECT_EQ(packets(bbs() + "net/P28.NET").size(), 1u);
  EXPECT_EQ(read_file(bbs() + "net2/P28.NET"), "");

  // Writable again: the next try delivers it, once.
  unlock_second_gateway();
  exim->flush();
  EXPECT_TRUE(queue_empty()) << exim->queue();
  EXPECT_EQ(packets(bbs() + "net2/P28.NET"), mary_in_second_gateway());
  EXPECT_EQ(packets(bbs() + "net/P28.NET").size(), 1u);
  EXPECT_EQ(count(exim->log(), " R=bbs T=bbs_pipe\n"), 2u) << exim->log();
  EXPECT_EQ(exim->returned(), "");  // no delay notice, no bounce
}

TEST_F(SarvelExim, OversizedMessageIsBouncedWithTheReason) {
  std::string body;
  for (int i = 0; i < 321; ++i) body += std::string(98, 'x') + "\n";  // 32100 bytes once spooled
  ASSERT_EQ(exim->submit("From: ann@far.away\nSubject: Big\n\n" + body, "ann@sender.test",
                         {"john.smith@bbs.example.org"}),
            0);
  const std::string log = exim->log();
  EXPECT_NE(log.find("<john.smith@bbs.example.org>: bbs_pipe transport output: Message too big, skipping."),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("** john.smith@bbs.example.org R=bbs T=bbs_pipe: Child process of bbs_pipe transport "
                     "returned 65"),
            std::string::npos)
      << log;
  ASSERT_TRUE(PrivateExim::wait_for(
      [&] { return exim->returned().find("X-Failed-Recipients:") != std::string::npos; }, 30))
      << exim->log();
  const std::string dsn = exim->returned();
  EXPECT_NE(dsn.find("X-Failed-Recipients: john.smith@bbs.example.org"), std::string::npos) << dsn;
  EXPECT_NE(dsn.find("------ john.smith@bbs.example.org ------\n\nMessage too big, skipping.\n"),
            std::string::npos)
      << dsn;
  EXPECT_TRUE(PrivateExim::wait_for([&] { return queue_empty(); }, 30)) << exim->queue();
  EXPECT_FALSE(test_support::file_exists(bbs() + "net/P28.NET"));
}

}  // namespace
