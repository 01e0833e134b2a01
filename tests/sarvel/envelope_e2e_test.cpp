// sarvel -d ADDRESS ...: the mail transport's recipients, the exit statuses
// it understands, --help and --version; the real binary, argv[0] in a
// temporary program directory.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>

#include "common/packet_reader.h"
#include "common/program_info.h"
#include "platform/ascii.h"
#include "platform/clock.h"
#include "sarvel/command_line.h"
#include "tests/sarvel/transport_message.h"
#include "tests/support/packet_bytes.h"
#include "tests/support/sarvel_run.h"
#include "tests/support/test_support.h"

namespace {

using test_support::file_exists;
using test_support::read_file;
using test_support::write_file;

using test_support::mail_packet;
using transport_message::kListMessage;
using transport_message::kTexts;

// Runs the real sarvel binary with a command line and a message as input, then compares exit
// status, standard output, packet files and log with what is expected. The fixture provides the
// directories of two gateways below net; a test writes TAMB.INI into prog before it delivers,
// because a delivery without that file fails. run() passes on the arguments, the message and an
// optional file size limit, and the packets are read back from P28.NET. These files outlive a run,
// so a test with several deliveries clears P28.NET between them.
class Envelope : public test_support::SarvelRun {
 protected:
  void SetUp() override {
    SarvelRun::SetUp();
    test_support::make_dirs(net + "other");
  }

  // Two gateways; the first is the one for addresses without '@'.
  void standard_ini(const char* logfile = "LOGFILE=No") {
    // The two numbers that end a GATEWAY line come back in the packets: 12 and 7 for the first
    // gateway, 30 and 8 for the second, as in mail_packet(12, 0, 7, 7, ...) and mail_packet(30, 0,
    // 8, 7, ...).
    write_file(prog + "TAMB.INI", std::string("[DRELL]\r\n") + logfile + "\r\nGATEWAY bbs.example.org " +
                                      net + " " + dir.path() + "spool 12 7\r\nGATEWAY other.net " + net +
                                      "other/ " + dir.path() + "spool2 30 8\r\n");
  }

  test_support::RunResult run(const std::vector<std::string>& args, const std::string& input,
                              long long limit = -1) {
    // The limit holds for whichever file the run writes. With 4096, the file that fails depends on
    // what a test has nearly filled beforehand or on the length of the message.
    return run_sarvel(args, input, limit);
  }
};

TEST_F(Envelope, DeliversToTheGivenRecipientsOnly) {
  standard_ini("LOGFILE=Yes");
  auto r = run({"-d", "mary@bbs.example.org", "-d", "john.smith@bbs.example.org"}, kListMessage);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  // The transport stamps what it logs: only the delivery lines go out.
  EXPECT_EQ(r.out,
            "Mail from ann@far.away to mary@bbs.example.org delivered.\n"
            "Mail from ann@far.away to john smith@bbs.example.org delivered.\n");
  // The lengths 5 and 11 count the closing NUL; without them std::string would stop in front of it
  // and the name would run into the texts.
  EXPECT_EQ(undated(read_file(net + "P28.NET")),
            mail_packet(12, 0, 7, 7, std::string("MARY\0", 5) + kTexts) +
                mail_packet(12, 0, 7, 7, std::string("JOHN SMITH\0", 11) + kTexts));
  // The To: line of kListMessage also names recipients at other.net, so a packet here would mean
  // that the line was read in spite of -d.
  EXPECT_FALSE(file_exists(net + "other/P28.NET"));
  std::string log = stamped(read_file(prog + "DRELL.LOG"));
  EXPECT_EQ(log,
            "<stamp>\r\nMail from ann@far.away to mary@bbs.example.org delivered.\r\r\n"
            "<stamp>\r\nMail from ann@far.away to john smith@bbs.example.org delivered.\r\r\n");
}

TEST_F(Envelope, EachRecipientTakesAliasGatewayAndNumberRules) {
  standard_ini();
  // The alias is written in lower case and asked for as SysOp, so the lookup has to ignore case.
  // Its target lies on the other gateway, so the alias must be resolved before the gateway is
  // chosen.
  write_file(prog + "ALIASES", "sysop john.smith@other.net\r\n");
  auto r = run(
      {"-d", "SysOp@bbs.example.org", "-d", "12-34@bbs.example.org", "-d", "postmaster", "-d",
       "mary-5@other.net", "-d", "root-6@bbs.example.org"},
      "To: nobody@bbs.example.org\nFrom: ann@far.away\nSubject: Greetings\nDate: Mon, 7 Jan 91\n\nHello.\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out,
            "Mail from ann@far.away to john smith@other.net delivered.\n"
            "Mail from ann@far.away to 12@34 delivered.\n"
            "Mail from ann@far.away to 1@12 delivered.\n"
            "Mail from ann@far.away to mary@other.net delivered.\n"
            "Mail from ann@far.away to 1@6 delivered.\n");
  // Numbered recipients carry no name: 12-34 becomes user 12 at 34, postmaster user 1 at the first
  // gateway's 12, and root-6 user 1 at 6. Their fourth value is 2, where a named recipient has 7.
  EXPECT_EQ(
      undated(read_file(net + "P28.NET")),
      mail_packet(34, 12, 7, 2, kTexts) + mail_packet(12, 1, 7, 2, kTexts) + mail_packet(6, 1, 7, 2, kTexts));
  // In mary-5 the number replaces the gateway's own 30 as destination, but the name stays, so the
  // packet is still addressed by MARY.
  EXPECT_EQ(undated(read_file(net + "other/P28.NET")),
            mail_packet(30, 0, 8, 7, std::string("JOHN SMITH\0", 11) + kTexts) +
                mail_packet(5, 0, 8, 7, std::string("MARY\0", 5) + kTexts));
}

TEST_F(Envelope, AnyNumberOfRecipientsAndNoToLine) {
  standard_ini();
  std::vector<std::string> args;
  // 25 goes well past the ten names that split_recipients takes from a To: line; that cap must not
  // reach the -d addresses.
  for (int i = 0; i < 25; ++i) {
    args.push_back("-d");
    args.push_back(std::string("u").append(std::to_string(i)).append("@bbs.example.org"));
  }
  auto r = run(args, "Subject: none\n\nbody\n");
  ASSERT_EQ(r.status, 0) << r.out;
  // This local hides the fixture's run() for the rest of the test, so no further run can be
  // started below it.
  auto run = drell::split_packets(read_file(net + "P28.NET"));
  EXPECT_TRUE(run.whole);
  // Fatal on purpose, since the loop below indexes up to packets[24].
  ASSERT_EQ(run.packets.size(), 25u);
  for (int i = 0; i < 25; ++i)
    EXPECT_EQ(run.packets[static_cast<std::size_t>(i)].addressing,
              std::string("U").append(std::to_string(i)));
}

TEST_F(Envelope, ALongAddressIsCutAsAToEntryIs) {
  standard_ini();
  const std::string name(100, 'n');
  // The address has 116 characters. Cut to 79 it has lost its '@' and host, and like other
  // addresses without '@' it goes to the first gateway.
  auto r = run({"-d", name + "@bbs.example.org"}, "\n");
  ASSERT_EQ(r.status, 0) << r.out;
  auto run = drell::split_packets(read_file(net + "P28.NET"));
  ASSERT_EQ(run.packets.size(), 1u);
  EXPECT_EQ(run.packets[0].addressing, std::string(79, 'N'));
}

struct StatusCase {
  const char* name;
  std::string ini;  // TAMB.INI; empty: none
  std::vector<std::string> args;
  std::string message;
  long long limit;  // file size limit; -1: none
  // 64 is a bad command line, 65 a message that can never be taken, and 75 a failure worth another
  // try, as in sysexits.h. The mail transport decides by these between bouncing and keeping the
  // mail.
  int status;
  std::string out;      // standard output, stamps replaced
  std::size_t packets;  // in P28.NET afterwards
};

TEST_F(Envelope, ExitStatusesForTheTransport) {
  const std::string ini = "[DRELL]\r\nLOGFILE=N\r\nGATEWAY bbs " + net + " s 1 2\r\n";
  const std::string logged = "[DRELL]\r\nLOGFILE=Y\r\nGATEWAY bbs " + net + " s 1 2\r\n";
  std::string big;
  // A line of 98 characters takes 100 bytes with CR LF, so 320 lines meet the limit exactly and
  // pass. The "too big" row adds one byte, 32001, and is refused.
  for (int i = 0; i < 320; ++i) big += std::string(98, 'x') + "\n";  // 32000 bytes once spooled
  const std::string usage(sarvel::kUsage);
  // The "too big" row has no TAMB.INI and still expects 65, which fixes the order: the message is
  // measured before the configuration is opened. In "short write", 5000 characters overrun the
  // 4096 limit in the temporary file, before a packet is begun.
  const StatusCase cases[] = {
      {"delivered", ini, {"-d", "a@bbs"}, "\nhi\n", -1, 0, "Mail from  to a@bbs delivered.\n", 1},
      {"32000 bytes", ini, {"-d", "a@bbs"}, "\n" + big, -1, 0, "Mail from  to a@bbs delivered.\n", 1},
      {"too big", "", {"-d", "a@bbs"}, "\n" + big + "y", -1, 65, "Message too big, skipping.\n", 0},
      {"no TAMB.INI", "", {"-d", "a@bbs"}, "\n", -1, 75, "Could not open " + prog + "TAMB.INI!\n", 0},
      {"no section",
       "GATEWAY bbs " + net + " s 1 2\r\n",
       {"-d", "a@bbs"},
       "\n",
       -1,
       75,
       "Could not find [DRELL] section in TAMB.INI, exiting.\n",
       0},
      {"packet file",
       "[DRELL]\r\nGATEWAY bbs " + net + "missing s 1 2\r\n",
       {"-d", "a@bbs"},
       "\n",
       -1,
       75,
       "Could not open " + NET + "MISSING\\P28.NET for writing.\n",
       0},
      {"short write",
       ini,
       {"-d", "a@bbs"},
       std::string("\n") + std::string(5000, 'x') + "\n",
       4096,
       75,
       "Could not write temporary file, exiting.\n",
       0},
      // The packets are on disk: a retry would deliver them twice.
      {"log",
       logged,
       {"-d", "a@bbs", "-d", "b@bbs"},
       "\n",
       -1,
       0,
       "Mail from  to a@bbs delivered.\nCould not log the delivery to " + prog +
           "DRELL.LOG.\nMail from  to b@bbs delivered.\nCould not log the delivery to " + prog +
           "DRELL.LOG.\n",
       2},
      {"-d alone", ini, {"-d"}, "\n", -1, 64, "Option -d needs an address.\n" + usage, 0},
      {"unknown option",
       ini,
       {"-f", "ann@far.away", "-d", "a@bbs"},
       "\n",
       -1,
       64,
       "Unknown option -f.\n" + usage,
       0},
      {"bare argument",
       ini,
       {"-d", "a@bbs", "b@bbs"},
       "\n",
       -1,
       64,
       "Unexpected argument b@bbs, give each address with -d.\n" + usage,
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ::unlink((prog + "TAMB.INI").c_str());
    ::unlink((net + "P28.NET").c_str());
    if (!c.ini.empty()) write_file(prog + "TAMB.INI", c.ini);
    // It stands there for the rows with LOGFILE=N too, whose expected output has no complaint
    // about the log, so they also show that the log is left alone.
    test_support::make_dirs(prog + "DRELL.LOG");  // a directory: cannot be opened for appending
    auto r = run(c.args, c.message, c.limit);
    EXPECT_EQ(r.status, c.status);
    // With -d no stamp belongs in the output. One that slipped in would turn up as <stamp> and
    // fail the comparison.
    EXPECT_EQ(stamped(r.out), c.out);
    EXPECT_EQ(r.err, "");
    // After a failed run there may be no packet file; that reads as empty, which counts as whole
    // with 0 packets.
    auto file = read_file(net + "P28.NET");
    EXPECT_TRUE(drell::split_packets(file).whole);
    EXPECT_EQ(drell::split_packets(file).packets.size(), c.packets);
  }
}

// A log that takes only part of an entry (the file size limit falls inside
// it): with -d the entry is cut back out, the failure said after the
// delivery line, and the delivery stands (status 0: a retry would append
// the packet again).  Without options the run stops on it, as it always did.
TEST_F(Envelope, ALogWriteThatFailsIsCutBackAndSaid) {
  standard_ini("LOGFILE=Yes");
  // 4090 bytes leave room for 6 before the limit of 4096, so the entry breaks off in its middle
  // instead of failing at its first byte.
  const std::string old_log(4090, 'l');
  write_file(prog + "DRELL.LOG", old_log);
  auto r = run({"-d", "mary@bbs.example.org", "-d", "john@bbs.example.org"}, kListMessage, 4096);
  EXPECT_EQ(r.status, 0);
  const std::string failed = "Could not log the delivery to " + prog + "DRELL.LOG.\n";
  EXPECT_EQ(r.out, "Mail from ann@far.away to mary@bbs.example.org delivered.\n" + failed +
                       "Mail from ann@far.away to john@bbs.example.org delivered.\n" + failed);
  EXPECT_EQ(read_file(prog + "DRELL.LOG"), old_log);
  auto packets = drell::split_packets(read_file(net + "P28.NET"));
  EXPECT_TRUE(packets.whole);
  EXPECT_EQ(packets.packets.size(), 2u);

  ::unlink((net + "P28.NET").c_str());
  // The log is back at 4090 bytes, so this run meets the same gap of 6 bytes, now without -d.
  r = run({}, "To: mary@bbs.example.org\nFrom: ann\n\nhi\n", 4096);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(stamped(r.out), "<stamp>\nMail from ann to mary@bbs.example.org delivered.\nCould not write to " +
                                prog + "DRELL.LOG, exiting.\n");
  EXPECT_EQ(read_file(prog + "DRELL.LOG"), old_log);
}

TEST_F(Envelope, PacketWriteFailureCutsBackAndIsTemporary) {
  standard_ini();
  // 4000 bytes leave 96, too few for a body of 200 characters. The temporary file holds just the
  // message and stays below the limit, so the failure falls on the packet file.
  const std::string earlier(4000, 'e');
  write_file(net + "P28.NET", earlier);
  auto r = run({"-d", "a@bbs.example.org"}, std::string("\n") + std::string(200, 'x') + "\n", 4096);
  EXPECT_EQ(r.status, 75);
  EXPECT_EQ(r.out, "Could not write to " + NET + "P28.NET, exiting.\n");
  // Half a packet left behind would spoil the file for the retry that status 75 asks for, so the
  // file must return to its earlier length.
  EXPECT_EQ(read_file(net + "P28.NET"), earlier);
}

// Without options nothing changes: bare arguments are not read, the To:
// line chooses, an oversized message is status 0 and a failure status 1.
TEST_F(Envelope, WithoutOptionsTheToLineChoosesAsBefore) {
  standard_ini();
  // The To: line is split at blanks without regard to quotes, so a quoted name falls apart into
  // two recipients. The half without a host is given that of the first gateway.
  const std::string expected_out =
      "<stamp>\nMail from ann@far.away to \"john@bbs.example.org delivered.\n"
      "<stamp>\nMail from ann@far.away to smith\"@bbs.example.org delivered.\n"
      "<stamp>\nMail from ann@far.away to <john smith@other.net delivered.\n"
      "<stamp>\nMail from ann@far.away to list@other.net delivered.\n";
  // A bare address without -d must give the same result as no argument; beside a -d it is an error
  // with status 64.
  for (const auto& args : {std::vector<std::string>{}, std::vector<std::string>{"mary@bbs.example.org"}}) {
    ::unlink((net + "P28.NET").c_str());
    ::unlink((net + "other/P28.NET").c_str());
    auto r = run(args, kListMessage);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(stamped(r.out), expected_out);
    EXPECT_EQ(drell::split_packets(read_file(net + "P28.NET")).packets.size(), 2u);
    EXPECT_EQ(drell::split_packets(read_file(net + "other/P28.NET")).packets.size(), 2u);
  }
  std::string big(33000, 'x');
  auto r = run({"a@bbs"}, "To: a@bbs\n\n" + big);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "Message too big, skipping.\n");
  ::unlink((prog + "TAMB.INI").c_str());
  r = run({"a@bbs"}, "To: a@bbs\n\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Could not open " + prog + "TAMB.INI!\n");
}

TEST_F(Envelope, HelpAndVersionReadNothing) {
  // No TAMB.INI, a message waiting: neither is looked at.
  auto r = run({"--help"}, "To: a@bbs\n\nhi\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, std::string(sarvel::kHelp));
  EXPECT_NE(r.out.find("-d ADDRESS"), std::string::npos);
  EXPECT_NE(r.out.find("75"), std::string::npos);
  // The -d without an address would be status 64 by itself; --version takes precedence over it.
  r = run({"--version", "-d"}, "To: a@bbs\n\nhi\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "sarvel (DRELL) " + std::string(drell::version()) + "\n");
  // prog stays empty, so not even a log was begun, and net holds just the directory that SetUp
  // made.
  EXPECT_EQ(test_support::list_dir(prog), std::vector<std::string>{});
  EXPECT_EQ(test_support::list_dir(net), std::vector<std::string>{"other"});
}

}  // namespace
