// sarvel behind a real Exim (Debian's exim4 4.96, unpacked by
// scripts/fetch-exim): a private instance routes the BBS's domains to a
// pipe transport set as the README tells a sysop to set it, one recipient
// per run.  Messages are submitted as sendmail does and the packets, the
// queue and what the sender gets back are checked.  Skipped where root,
// the unpacked packages or a private mount namespace are missing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "common/packet_reader.h"
#include "platform/clock.h"
#include "tests/sarvel/transport_message.h"
#include "tests/support/packet_bytes.h"
#include "tests/support/private_exim.h"
#include "tests/support/private_postfix.h"
#include "tests/support/test_support.h"

namespace {

using test_support::PrivateExim;
using test_support::PrivatePostfix;
using test_support::read_file;
using test_support::write_file;
using transport_message::kListMessage;
using transport_message::kTexts;

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class SarvelExim : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::string why = PrivateExim::available(); !why.empty()) GTEST_SKIP() << why;
    exim = std::make_unique<PrivateExim>();
    // The README's transport, with the test's BBS directory and user.
    const std::string transport = std::string("  user = ") + PrivateExim::bbs_user() + "\n" +
                                  "  command = /bin/sh -c 'exec " + bbs() + "sarvel -d \"\\$RECIPIENT\"'\n" +
                                  "  message_prefix =\n"
                                  "  message_suffix =\n"
                                  "  temp_errors = 73:75\n"
                                  "  return_fail_output\n"
                                  "  log_output\n";
    exim->configure({"bbs.example.org", "other.example.org"}, transport);
    test_support::make_dirs(bbs() + "net");
    test_support::make_dirs(bbs() + "net2");
    std::filesystem::copy_file(SARVEL_BIN, bbs() + "sarvel");
    ::chmod((bbs() + "sarvel").c_str(), 0755);
    write_file(bbs() + "TAMB.INI", "[DRELL]\r\nLOGFILE=Yes\r\nGATEWAY bbs.example.org " + bbs() + "net/ " +
                                       bbs() + "spool 12 7\r\nGATEWAY other.example.org " + bbs() + "net2/ " +
                                       bbs() + "spool2 30 8\r\n");
    for (const char* p : {"", "net", "net2", "sarvel", "TAMB.INI"}) own(bbs() + p);
    std::string error;
    ASSERT_TRUE(exim->start(error)) << error;
  }

  void TearDown() override {
    if (!exim) return;
    EXPECT_EQ(exim->panic_log(), "");
    exim->stop();
  }

  std::string bbs() const { return exim->path() + "bbs/"; }
  void own(const std::string& path) const {
    ASSERT_EQ(::chown(path.c_str(), exim->bbs_uid(), exim->bbs_gid()), 0) << path;
  }

  bool queue_empty() { return exim->queue().empty(); }

  // The packets of a file, each with `daten` checked and zeroed, sorted.
  std::vector<std::string> packets(const std::string& file) const {
    const std::string bytes = read_file(file);
    auto run = drell::split_packets(bytes);
    EXPECT_TRUE(run.whole) << file;
    std::vector<std::string> out;
    for (std::size_t i = 0; i < run.packets.size(); ++i) {
      const std::size_t end = i + 1 < run.packets.size() ? run.packets[i + 1].offset : bytes.size();
      std::string p = bytes.substr(run.packets[i].offset, end - run.packets[i].offset);
      out.push_back(test_support::undated(p, before, dos::now()));
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  std::unique_ptr<PrivateExim> exim;
  std::int64_t before = dos::now();
};

TEST_F(SarvelExim, OnePacketPerEnvelopeRecipient) {
  ASSERT_EQ(exim->submit(kListMessage, "ann@sender.test",
                         {"john.smith@bbs.example.org", "mary@bbs.example.org", "12-34@bbs.example.org"}),
            0);
  const std::string log = exim->log();
  EXPECT_EQ(count(log, " R=bbs T=bbs_pipe\n"), 3u) << log;  // a run each, all delivered
  EXPECT_EQ(count(log, " Completed\n"), 1u) << log;
  EXPECT_TRUE(queue_empty()) << exim->queue();

  std::vector<std::string> expected = {
      test_support::packet_bytes(12, 0, 7, 7, 0, std::string("JOHN SMITH\0", 11) + kTexts),
      test_support::packet_bytes(12, 0, 7, 7, 0, std::string("MARY\0", 5) + kTexts),
      test_support::packet_bytes(34, 12, 7, 2, 0, kTexts),
  };
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(packets(bbs() + "net/P28.NET"), expected);
  EXPECT_FALSE(test_support::file_exists(bbs() + "net2/P28.NET"));
  EXPECT_EQ(count(read_file(bbs() + "DRELL.LOG"), "delivered.\r\r\n"), 3u);
  EXPECT_EQ(exim->returned(), "");
}

TEST_F(SarvelExim, UnwritablePacketFileDefersThenDeliversOnce) {
  // The second gateway's packet file belongs to root and is read-only.
  write_file(bbs() + "net2/P28.NET", "");
  ::chmod((bbs() + "net2/P28.NET").c_str(), 0444);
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
  own(bbs() + "net2/P28.NET");
  ::chmod((bbs() + "net2/P28.NET").c_str(), 0600);
  exim->flush();
  EXPECT_TRUE(queue_empty()) << exim->queue();
  EXPECT_EQ(packets(bbs() + "net2/P28.NET"), std::vector<std::string>{test_support::packet_bytes(
                                                 30, 0, 8, 7, 0, std::string("MARY\0", 5) + kTexts)});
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
  ASSERT_TRUE(PrivatePostfix::wait_for(
      [&] { return exim->returned().find("X-Failed-Recipients:") != std::string::npos; }, 30))
      << exim->log();
  const std::string dsn = exim->returned();
  EXPECT_NE(dsn.find("X-Failed-Recipients: john.smith@bbs.example.org"), std::string::npos) << dsn;
  EXPECT_NE(dsn.find("------ john.smith@bbs.example.org ------\n\nMessage too big, skipping.\n"),
            std::string::npos)
      << dsn;
  EXPECT_TRUE(PrivatePostfix::wait_for([&] { return queue_empty(); }, 30)) << exim->queue();
  EXPECT_FALSE(test_support::file_exists(bbs() + "net/P28.NET"));
}

}  // namespace
