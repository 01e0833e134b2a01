// sarvel behind a real Postfix: a private instance routes the BBS's
// domains through a pipe transport to `sarvel -d ${recipient}`, one
// recipient per run, as the README tells a sysop to set it up.  Messages
// are submitted with sendmail and the packets, the queue and what the
// sender gets back are checked.  Skipped where Postfix or root is missing.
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
#include "tests/support/private_postfix.h"
#include "tests/support/test_support.h"

namespace {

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

class SarvelPostfix : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::string why = PrivatePostfix::available(); !why.empty()) GTEST_SKIP() << why;
    system_config = read_file("/etc/postfix/main.cf") + read_file("/etc/postfix/master.cf");
    pf = std::make_unique<PrivatePostfix>();
    pf->configure({"bbs.example.org", "other.example.org"}, bbs() + "sarvel -d ${recipient}", one_per_run());
    // The BBS: the program, TAMB.INI, two network directories, all the
    // BBS user's.
    test_support::make_dirs(bbs() + "net");
    test_support::make_dirs(bbs() + "net2");
    std::filesystem::copy_file(SARVEL_BIN, bbs() + "sarvel");
    ::chmod((bbs() + "sarvel").c_str(), 0755);
    write_file(bbs() + "TAMB.INI", "[DRELL]\r\nLOGFILE=Yes\r\nGATEWAY bbs.example.org " + bbs() + "net/ " +
                                       bbs() + "spool 12 7\r\nGATEWAY other.example.org " + bbs() + "net2/ " +
                                       bbs() + "spool2 30 8\r\n");
    for (const char* p : {"", "net", "net2", "sarvel", "TAMB.INI"}) own(bbs() + p);
    std::string error;
    ASSERT_TRUE(pf->start(error)) << error;
  }

  void TearDown() override {
    if (!pf) return;
    pf->stop();
    EXPECT_EQ(read_file("/etc/postfix/main.cf") + read_file("/etc/postfix/master.cf"), system_config);
  }

  // The README's setting: one recipient per run of sarvel.
  virtual bool one_per_run() const { return true; }

  std::string bbs() const { return pf->path() + "bbs/"; }
  void own(const std::string& path) const {
    ASSERT_EQ(::chown(path.c_str(), pf->bbs_uid(), pf->bbs_gid()), 0) << path;
  }

  bool queue_empty() { return pf->queue().find("Mail queue is empty") != std::string::npos; }

  // Waits until the mail log holds `n` lines with `what`.
  ::testing::AssertionResult logged(const std::string& what, std::size_t n = 1) {
    if (PrivatePostfix::wait_for([&] { return count(pf->log(), what) >= n; })) {
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "no " << n << " x \"" << what << "\" in the mail log:\n"
                                         << pf->log();
  }

  // The packets of a file, each with `daten` checked and zeroed, sorted:
  // the transport delivers recipients in parallel, in no fixed order.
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

  std::unique_ptr<PrivatePostfix> pf;
  std::string system_config;
  std::int64_t before = dos::now();
};

TEST_F(SarvelPostfix, OnePacketPerEnvelopeRecipient) {
  ASSERT_EQ(pf->submit(kListMessage, "ann@sender.test",
                       {"john.smith@bbs.example.org", "mary@bbs.example.org", "12-34@bbs.example.org"}),
            0);
  ASSERT_TRUE(logged("status=sent (delivered via bbs service", 3));
  EXPECT_TRUE(PrivatePostfix::wait_for([&] { return queue_empty(); }, 30)) << pf->queue();

  std::vector<std::string> expected = {
      test_support::packet_bytes(12, 0, 7, 7, 0, std::string("JOHN SMITH\0", 11) + kTexts),
      test_support::packet_bytes(12, 0, 7, 7, 0, std::string("MARY\0", 5) + kTexts),
      test_support::packet_bytes(34, 12, 7, 2, 0, kTexts),
  };
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(packets(bbs() + "net/P28.NET"), expected);
  EXPECT_FALSE(test_support::file_exists(bbs() + "net2/P28.NET"));
  EXPECT_EQ(count(read_file(bbs() + "DRELL.LOG"), "delivered.\r\r\n"), 3u);
  EXPECT_EQ(pf->returned(), "");
}

TEST_F(SarvelPostfix, UnwritablePacketFileDefersThenDeliversOnce) {
  // The second gateway's packet file belongs to root and is read-only.
  write_file(bbs() + "net2/P28.NET", "");
  ::chmod((bbs() + "net2/P28.NET").c_str(), 0444);
  ASSERT_EQ(
      pf->submit(kListMessage, "ann@sender.test", {"john.smith@bbs.example.org", "mary@other.example.org"}),
      0);
  ASSERT_TRUE(logged("to=<john.smith@bbs.example.org>, relay=bbs"));
  ASSERT_TRUE(logged("to=<mary@other.example.org>, relay=bbs"));
  const std::string log = pf->log();
  EXPECT_NE(log.find("dsn=4.3.0, status=deferred (temporary failure. Command output: Could not open " +
                     std::string()),
            std::string::npos)
      << log;
  const std::string queued = pf->queue();
  EXPECT_NE(queued.find("mary@other.example.org"), std::string::npos) << queued;
  EXPECT_EQ(queued.find("john.smith@bbs.example.org"), std::string::npos) << queued;
  EXPECT_NE(queued.find("P28.NET for writing."), std::string::npos) << queued;
  EXPECT_EQ(packets(bbs() + "net/P28.NET").size(), 1u);
  EXPECT_EQ(read_file(bbs() + "net2/P28.NET"), "");

  // Writable again: the next try delivers it, once.
  own(bbs() + "net2/P28.NET");
  ::chmod((bbs() + "net2/P28.NET").c_str(), 0600);
  pf->flush();
  ASSERT_TRUE(logged("to=<mary@other.example.org>, relay=bbs", 2));
  EXPECT_TRUE(PrivatePostfix::wait_for([&] { return queue_empty(); }, 30)) << pf->queue();
  EXPECT_EQ(packets(bbs() + "net2/P28.NET"), std::vector<std::string>{test_support::packet_bytes(
                                                 30, 0, 8, 7, 0, std::string("MARY\0", 5) + kTexts)});
  EXPECT_EQ(packets(bbs() + "net/P28.NET").size(), 1u);
  EXPECT_EQ(count(pf->log(), "status=sent (delivered via bbs service"), 2u);
  EXPECT_EQ(pf->returned(), "");  // no delay notice, no bounce
}

TEST_F(SarvelPostfix, OversizedMessageIsBouncedWithTheReason) {
  std::string body;
  for (int i = 0; i < 321; ++i) body += std::string(98, 'x') + "\n";  // 32100 bytes once spooled
  ASSERT_EQ(pf->submit("From: ann@far.away\nSubject: Big\n\n" + body, "ann@sender.test",
                       {"john.smith@bbs.example.org"}),
            0);
  ASSERT_TRUE(
      logged("dsn=5.6.0, status=bounced (data format error. Command output: Message too big, skipping. )"));
  ASSERT_TRUE(
      PrivatePostfix::wait_for([&] { return pf->returned().find("Status: 5.6.0") != std::string::npos; }, 30))
      << pf->log();
  const std::string dsn = pf->returned();
  EXPECT_NE(dsn.find("<john.smith@bbs.example.org>: data format error. Command output: Message too"),
            std::string::npos)
      << dsn;
  EXPECT_NE(dsn.find("Diagnostic-Code: x-unix; Message too big, skipping."), std::string::npos) << dsn;
  EXPECT_TRUE(PrivatePostfix::wait_for([&] { return queue_empty(); }, 30)) << pf->queue();
  EXPECT_FALSE(test_support::file_exists(bbs() + "net/P28.NET"));
}

// Without the recipient limit Postfix hands several recipients to one run,
// "-d a b": a bad command line, bounced at once, and nothing delivered.
class SarvelPostfixManyPerRun : public SarvelPostfix {
 protected:
  bool one_per_run() const override { return false; }
};

TEST_F(SarvelPostfixManyPerRun, BadCommandLineIsBouncedAtOnce) {
  ASSERT_EQ(
      pf->submit(kListMessage, "ann@sender.test", {"john.smith@bbs.example.org", "mary@bbs.example.org"}), 0);
  ASSERT_TRUE(
      logged("dsn=5.3.0, status=bounced (command line usage error. Command output: Unexpected argument", 2));
  ASSERT_TRUE(PrivatePostfix::wait_for([&] {
    return pf->returned().find("Status: 5.3.0") != std::string::npos;
  })) << pf->log();
  EXPECT_TRUE(PrivatePostfix::wait_for([&] { return queue_empty(); })) << pf->queue();
  EXPECT_FALSE(test_support::file_exists(bbs() + "net/P28.NET"));
}

}  // namespace
