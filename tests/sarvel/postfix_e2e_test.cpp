// sarvel behind a real Postfix: a private instance routes the BBS's
// domains through a pipe transport to `sarvel -d ${recipient}`, one
// recipient per run, as the README tells a sysop to set it up.  Messages
// are submitted with sendmail and the packets, the queue and what the
// sender gets back are checked.  Skipped where Postfix or root is missing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>

#include "tests/sarvel/behind_mta.h"
#include "tests/sarvel/transport_message.h"
#include "tests/support/private_postfix.h"
#include "tests/support/test_support.h"

namespace {

using behind_mta::count;
using test_support::PrivatePostfix;
using test_support::read_file;
using transport_message::kListMessage;
using namespace std::string_literals;

// Sends mail through a private Postfix whose pipe transport runs sarvel, and follows it to the
// packet file, the queue or the bounce. SetUp lays out the BBS, configures the instance from three
// virtual methods and starts it, so a derived class changes the setup by overriding these. Postfix
// delivers in the background: a test submits, waits with logged() for the line that ends the
// delivery, and only then looks at files and queue. TearDown stops the instance and checks that
// the system's own Postfix configuration is unchanged.
class SarvelPostfix : public behind_mta::SarvelBehindMta {
 protected:
  void SetUp() override {
    // The skip leaves SetUp before pf is made. TearDown runs all the same and relies on pf being
    // null then.
    if (std::string why = PrivatePostfix::available(); !why.empty()) GTEST_SKIP() << why;
    system_config = read_file("/etc/postfix/main.cf") + read_file("/etc/postfix/master.cf");
    pf = std::make_unique<PrivatePostfix>();
    // The virtual methods are called here and not in a constructor, where the overrides of a
    // derived class would not yet take effect.
    lay_bbs(*pf, ini_extra());
    pf->configure({"bbs.example.org", "other.example.org"}, command(), one_per_run());
    std::string error;
    ASSERT_TRUE(pf->start(error)) << error;
  }

  void TearDown() override {
    if (!pf) return;
    pf->stop();
    // Compared after the stop, so that a change made while shutting down is noticed as well.
    EXPECT_EQ(read_file("/etc/postfix/main.cf") + read_file("/etc/postfix/master.cf"), system_config);
  }

  // The README's setting: one recipient per run of sarvel.
  virtual bool one_per_run() const { return true; }
  // What the pipe transport runs, and what TAMB.INI has beyond the gateways.
  virtual std::string command() const { return bbs() + "sarvel -d ${recipient}"; }
  // The text is added to TAMB.INI as it is, so an override has to bring its own CR LF.
  virtual std::string ini_extra() const { return ""; }

  bool queue_empty() { return pf->queue().find("Mail queue is empty") != std::string::npos; }

  // Waits until the mail log holds `n` lines with `what`.
  ::testing::AssertionResult logged(const std::string& what, std::size_t n = 1) {
    // The count covers the whole log since the start, and more than n lines pass too. A test that
    // needs an exact number has to count again afterwards.
    if (PrivatePostfix::wait_for([&] { return count(pf->log(), what) >= n; })) {
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "no " << n << " x \"" << what << "\" in the mail log:\n"
                                         << pf->log();
  }

  std::unique_ptr<PrivatePostfix> pf;
  std::string system_config;
};

TEST_F(SarvelPostfix, OnePacketPerEnvelopeRecipient) {
  ASSERT_EQ(pf->submit(kListMessage, "ann@sender.test",
                       {"john.smith@bbs.example.org", "mary@bbs.example.org", "12-34@bbs.example.org"}),
            0);
  // Three lines, one for each recipient. Checking the packets after fewer could find a delivery
  // still under way.
  ASSERT_TRUE(logged("status=sent (delivered via bbs service", 3));
  // The queue is polled because the message may leave it a moment after the last delivery is
  // logged.
  EXPECT_TRUE(PrivatePostfix::wait_for([&] { return queue_empty(); }, 30)) << pf->queue();

  expect_three_delivered();
  EXPECT_EQ(pf->returned(), "");
}

TEST_F(SarvelPostfix, UnwritablePacketFileDefersThenDeliversOnce) {
  lock_second_gateway();
  ASSERT_EQ(
      pf->submit(kListMessage, "ann@sender.test", {"john.smith@bbs.example.org", "mary@other.example.org"}),
      0);
  ASSERT_TRUE(logged("to=<john.smith@bbs.example.org>, relay=bbs"));
  // The two deliveries may end in either order, so both lines are awaited before the log is read.
  ASSERT_TRUE(logged("to=<mary@other.example.org>, relay=bbs"));
  const std::string log = pf->log();
  EXPECT_NE(log.find("dsn=4.3.0, status=deferred (temporary failure. Command output: Could not open " +
                     std::string()),
            std::string::npos)
      << log;
  const std::string queued = pf->queue();
  EXPECT_NE(queued.find("mary@other.example.org"), std::string::npos) << queued;
  // The delivered recipient must be gone from the queue; otherwise the next try would append a
  // second packet for him.
  EXPECT_EQ(queued.find("john.smith@bbs.example.org"), std::string::npos) << queued;
  EXPECT_NE(queued.find("P28.NET for writing."), std::string::npos) << queued;
  EXPECT_EQ(packets(bbs() + "net/P28.NET").size(), 1u);
  EXPECT_EQ(read_file(bbs() + "net2/P28.NET"), "");

  // Writable again: the next try delivers it, once.
  unlock_second_gateway();
  pf->flush();
  // The deferred first try has already logged one matching line, so waiting for a single one would
  // return before the retry has run.
  ASSERT_TRUE(logged("to=<mary@other.example.org>, relay=bbs", 2));
  EXPECT_TRUE(PrivatePostfix::wait_for([&] { return queue_empty(); }, 30)) << pf->queue();
  EXPECT_EQ(packets(bbs() + "net2/P28.NET"), mary_in_second_gateway());
  EXPECT_EQ(packets(bbs() + "net/P28.NET").size(), 1u);
  // Two successes over both tries, one for each recipient, so the flush did not run john.smith
  // again.
  EXPECT_EQ(count(pf->log(), "status=sent (delivered via bbs service"), 2u);
  EXPECT_EQ(pf->returned(), "");  // no delay notice, no bounce
}

TEST_F(SarvelPostfix, OversizedMessageIsBouncedWithTheReason) {
  std::string body;
  // At 100 bytes a line with CR LF, this is 100 bytes over the 32000 that sarvel accepts.
  for (int i = 0; i < 321; ++i) body += std::string(98, 'x') + "\n";  // 32100 bytes once spooled
  ASSERT_EQ(pf->submit("From: ann@far.away\nSubject: Big\n\n" + body, "ann@sender.test",
                       {"john.smith@bbs.example.org"}),
            0);
  // Exit status 65 makes Postfix bounce at once with 5.6.0, and what sarvel printed becomes the
  // reason.
  ASSERT_TRUE(
      logged("dsn=5.6.0, status=bounced (data format error. Command output: Message too big, skipping. )"));
  // The bounce is a mail of its own, delivered after the failure is logged, so it needs a separate
  // wait.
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
  // ${recipient} then expands to one argument for each recipient. The -d takes the first, and the
  // second is left as a bare argument.
  bool one_per_run() const override { return false; }
};

TEST_F(SarvelPostfixManyPerRun, BadCommandLineIsBouncedAtOnce) {
  ASSERT_EQ(
      pf->submit(kListMessage, "ann@sender.test", {"john.smith@bbs.example.org", "mary@bbs.example.org"}), 0);
  // Two lines from a single run: its status 64 counts for both recipients.
  ASSERT_TRUE(
      logged("dsn=5.3.0, status=bounced (command line usage error. Command output: Unexpected argument", 2));
  ASSERT_TRUE(PrivatePostfix::wait_for([&] {
    return pf->returned().find("Status: 5.3.0") != std::string::npos;
  })) << pf->log();
  EXPECT_TRUE(PrivatePostfix::wait_for([&] { return queue_empty(); })) << pf->queue();
  // Not even john.smith, whose address did follow -d, gets a packet: the whole command line is
  // checked before anything is delivered.
  EXPECT_FALSE(test_support::file_exists(bbs() + "net/P28.NET"));
}

// unmime in front of sarvel, the BBS's TAMB.INI setting CHARSET: a MIME
// mail arrives readable in CP437.
class SarvelPostfixUnmime : public SarvelPostfix {
 protected:
  void SetUp() override {
#ifndef UNMIME_BIN
    // The base SetUp is not called here, so pf stays null and TearDown has nothing to stop.
    GTEST_SKIP() << "unmime is not built here";
#else
    SarvelPostfix::SetUp();
    // A skip or a failed ASSERT in the base SetUp ends that function alone. Without this check a
    // skipped test would go on and use a null pf.
    if (IsSkipped() || HasFatalFailure()) return;
    test_support::make_dirs(pf->path() + "bin");
    // Postfix is already running, but the program is not needed until a test submits its first
    // mail.
    std::filesystem::copy_file(UNMIME_BIN, pf->path() + "bin/unmime");
    ::chmod((pf->path() + "bin/unmime").c_str(), 0755);
#endif
  }
  std::string command() const override {
    return pf->path() + "bin/unmime --exec " + bbs() + "sarvel -d ${recipient}";
  }
  std::string ini_extra() const override { return "CHARSET=CP437\r\n"; }
};

TEST_F(SarvelPostfixUnmime, MimeMailArrivesReadableInCp437) {
  const std::string message =
      "From: =?UTF-8?Q?J=C3=BCrgen_M=C3=BCller?= <jm@example.de>\n"
      "To: john.smith@bbs.example.org\n"
      "Subject: =?UTF-8?B?R3LDvMOfZSBhdXMgTcO8bmNoZW4g4oCTIFRyZWZmZW4/?=\n"
      "Date: Sat, 2 Jan 2027 10:00:00 +0100\n"
      "MIME-Version: 1.0\n"
      "Content-Type: multipart/alternative; boundary=\"b1\"\n"
      "\n"
      "--b1\n"
      "Content-Type: text/plain; charset=UTF-8\n"
      "Content-Transfer-Encoding: quoted-printable\n"
      "\n"
      "wir treffen uns am Montag =E2=80=93 =E2=80=9Eim Caf=C3=A9=E2=80=9C um 10 Uhr.\n"
      "--b1\n"
      "Content-Type: text/html; charset=UTF-8\n"
      "Content-Transfer-Encoding: base64\n"
      "\n"
      "PHA+d2lyIHRyZWZmZW4gdW5zPC9wPgo=\n"
      "--b1--\n";
  ASSERT_EQ(pf->submit(message, "ann@sender.test", {"john.smith@bbs.example.org"}), 0);
  ASSERT_TRUE(logged("status=sent (delivered via bbs service"));
  // The literal is broken after \xe1 because the e that follows would be read as another hex
  // digit. In CP437 \x81 is ü, \xe1 is ß and \x82 is é; the dash and the low quotes become - and
  // ,, instead. The suffix s keeps the bytes after each NUL. Of the two alternatives, just the
  // plain text arrives.
  const std::string texts =
      "JOHN SMITH\0"
      "Gr\x81\xe1"
      "e aus M\x81nchen - Treffen?\0"
      "J\x81rgen M\x81ller <jm@example.de>\r\n"
      "Sat, 2 Jan 2027 10:00:00 +0100\r\n"
      "wir treffen uns am Montag - ,,im Caf\x82\" um 10 Uhr.\r\n"s;
  EXPECT_EQ(packets(bbs() + "net/P28.NET"),
            std::vector<std::string>{test_support::packet_bytes(12, 0, 7, 7, 0, texts)});
  EXPECT_EQ(pf->returned(), "");
}

TEST_F(SarvelPostfixUnmime, LargeAttachmentNoLongerDropsTheText) {
  std::string encoded;
  // 76 base64 characters hold 57 bytes, and 700 times 57 is 39900. The attachment by itself would
  // push the mail past sarvel's limit.
  for (int i = 0; i < 700; ++i) encoded += std::string(76, 'A') + "\n";  // 39900 bytes decoded
  const std::string message =
      "From: ann@far.away\nTo: mary@bbs.example.org\nSubject: Report\nDate: Mon, 7 Jan 91\n"
      "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=m\n\n"
      "--m\nContent-Type: text/plain\n\nSee the report.\n"
      "--m\nContent-Type: application/octet-stream; name=report.bin\nContent-Transfer-Encoding: base64\n\n" +
      encoded + "--m--\n";
  ASSERT_EQ(pf->submit(message, "ann@sender.test", {"mary@bbs.example.org"}), 0);
  ASSERT_TRUE(logged("status=sent (delivered via bbs service"));
  // A single line with name, type and decoded size stands in for the attachment, so the body stays
  // far below the limit and the text gets through.
  const std::string texts =
      "MARY\0Report\0ann@far.away\r\nMon, 7 Jan 91\r\n"s +
      "See the report.\r\n\r\n[Attachment: report.bin, application/octet-stream, 39900 bytes]\r\n";
  EXPECT_EQ(packets(bbs() + "net/P28.NET"),
            std::vector<std::string>{test_support::packet_bytes(12, 0, 7, 7, 0, texts)});
}

}  // namespace
