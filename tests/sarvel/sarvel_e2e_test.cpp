// The mail importer run for real: argv[0] in a temporary program directory,
// the message on standard input, and the bytes it leaves compared.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <random>
#include <thread>

#include "common/packet_reader.h"
#include "platform/ascii.h"
#include "platform/clock.h"
#include "tests/support/packet_bytes.h"
#include "tests/support/sarvel_run.h"
#include "tests/support/test_support.h"

namespace {

using test_support::read_file;
using test_support::write_file;

using test_support::mail_packet;

// Fixture for whole runs of the program: a test writes TAMB.INI, and sometimes aliases, into
// `prog`, runs the binary on a message, then compares exit status, standard output, the packet
// files under `net` and the log. Times differ from run to run, so output and log go through
// `stamped` and packet files through `undated` before they are compared.
class Sarvel : public test_support::SarvelRun {
 protected:
  // The second gateway's directory must exist before a run. The program does not create it: a
  // missing network directory ends the run with status 1, as the failure cases show.
  void SetUp() override {
    SarvelRun::SetUp();
    test_support::make_dirs(net + "other");
  }

  void ini(const std::string& text) { write_file(prog + "TAMB.INI", text); }

  // Two gateways; the first is the default for addresses without a match.
  void standard_ini(const char* logfile = "LOGFILE=Yes") {
    // The GATEWAY line under [Other] is a decoy: a reader that ignored sections would pick it up
    // as the first gateway. In a real line come the host, the network directory, a spool path, and
    // two numbers that turn up in the expected packets. For the first gateway, 12 is the system
    // mail goes to by default and 7 the system it comes from; for the second they are 30 and 8.
    ini(std::string("; BBS settings\r\n[Other]\r\nGATEWAY wrong x x 9 9\r\n[DRELL]\r\n") + logfile +
        "\r\nGATEWAY bbs.example.org " + net + " " + dir.path() +
        "spool 12 7\r\n"
        "GATEWAY other.net " +
        net + "other/ " + dir.path() + "spool2 30 8\r\n");
  }

  // A `limit` that is not negative caps in bytes how large a file the run can write, which is how
  // the short write tests make a write fail part of the way through.
  test_support::RunResult run(const std::string& input, long long limit = -1) {
    return run_sarvel({}, input, limit);
  }
};

// The To: line holds one recipient of each kind: a name, a user number with a system number, a
// name whose part after the dash is no number, and two names that stand for user 1. The sender
// expected later is the one on the From: line, not the "From uucp" line above it.
const char kMessage[] =
    "From uucp Mon Jan  7 09:05:03 1991\n"
    "From: ann@far.away\n"
    "To: john.smith@bbs, 12-34@bbs, mary-ann@other, POSTMASTER, root-5@other.net\n"
    "Subject: Greetings\n"
    "Date: Mon, 7 Jan 91\n"
    "\n"
    "Hello.\n";

TEST_F(Sarvel, DeliversEachRecipientAsOnePacketAndLogsIt) {
  standard_ini();
  auto r = run(kMessage);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(stamped(r.out),
            "<stamp>\nMail from ann@far.away to john smith@bbs.example.org delivered.\n"
            "<stamp>\nMail from ann@far.away to 12@34 delivered.\n"
            "<stamp>\nMail from ann@far.away to mary@other.net delivered.\n"
            "<stamp>\nMail from ann@far.away to 1@12 delivered.\n"
            "<stamp>\nMail from ann@far.away to 1@5 delivered.\n");

  // The length is given because the text holds a NUL, at which a plain literal would end. It adds
  // up as 10 for the subject and its NUL, 14 for the sender, 15 for the date and 8 for the body,
  // the last three with CR LF: 47.
  const std::string texts = std::string("Greetings\0ann@far.away\r\nMon, 7 Jan 91\r\nHello.\r\n", 47);
  // Packets lie in the order of the recipients. A named user has user number 0, type 7 and the
  // name in capitals before the texts; a numbered one has type 2 and no name. So 12-34 becomes
  // user 12 on system 34, while POSTMASTER becomes user 1 on the gateway's own system 12.
  EXPECT_EQ(undated(read_file(net + "P28.NET")),
            mail_packet(12, 0, 7, 7, std::string("JOHN SMITH\0", 11) + texts) +
                mail_packet(34, 12, 7, 2, texts) + mail_packet(12, 1, 7, 2, texts));
  // The part after the dash in mary-ann is no number, so it is dropped and the mail goes to the
  // gateway's system 30. In root-5 it is a number and replaces the 30.
  EXPECT_EQ(undated(read_file(net + "other/P28.NET")),
            mail_packet(30, 0, 8, 7, std::string("MARY\0", 5) + texts) + mail_packet(5, 1, 8, 2, texts));

  // Each log entry: the stamp, CR LF, the line up to its full stop, CR, CR LF.
  std::string expected;
  // A newline is translated by the character before it: after the full stop of a delivery line it
  // becomes CR CR LF, after the stamp only CR LF. Looking at `back()` needs text already there,
  // which holds because the output starts with a stamp.
  for (char c : stamped(r.out))
    expected += c != '\n' ? std::string(1, c) : expected.back() == '.' ? "\r\r\n" : "\r\n";
  EXPECT_EQ(stamped(read_file(prog + "DRELL.LOG")), expected);
}

TEST_F(Sarvel, PacketLengthCountsTextsAndBodyExactly) {
  // Subject 10, sender 20, date 31, user part 10, body 100 bytes.
  standard_ini("LOGFILE=no");
  // The 98 letters and the CR LF that replaces the newline make the 100 bytes of body.
  std::string body(98, 'b');
  auto r = run("From: " + std::string(20, 'f') + "\nSubject: " + std::string(10, 's') +
               "\nDate: " + std::string(31, 'd') + "\nTo: abcdefghij@bbs 7-3@bbs\n\n" + body + "\n");
  ASSERT_EQ(r.status, 0);
  // From here on the local `run` hides the fixture's method of that name, so another run in this
  // scope would need a different variable name.
  auto run = drell::split_packets(read_file(net + "P28.NET"));
  ASSERT_EQ(run.packets.size(), 2u);
  // Subject 10+1, sender 20+2, date 31+2 and body 100 make 166. The named user adds 10+1 for the
  // addressing text, giving 177; the numbered user 7-3 has none, so the second packet stays at
  // 166.
  EXPECT_EQ(run.packets[0].header.length, 177u);
  EXPECT_EQ(run.packets[1].header.length, 166u);
  EXPECT_EQ(run.packets[0].body, body + "\r\n");
  EXPECT_FALSE(test_support::file_exists(prog + "DRELL.LOG"));
}

TEST_F(Sarvel, AliasReplacesTheWholeAddress) {
  standard_ini("LOGFILE N");
  write_file(prog + "aliases", "jsmith john.smith@other\r\n");
  // The alias is found regardless of case and also where it is only the beginning of the address:
  // jsmithers is replaced whole, with nothing left of its "ers". The host given with JSMITH is
  // lost too, so the mail leaves by the alias's gateway.
  auto r = run("To: JSMITH@bbs jsmithers\n\n");
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(stamped(r.out),
            "<stamp>\nMail from  to john smith@other.net delivered.\n"
            "<stamp>\nMail from  to john smith@other.net delivered.\n");
  EXPECT_FALSE(test_support::file_exists(net + "P28.NET"));
  auto run = drell::split_packets(read_file(net + "other/P28.NET"));
  ASSERT_EQ(run.packets.size(), 2u);
  EXPECT_EQ(run.packets[1].addressing, "JOHN SMITH");
  EXPECT_EQ(run.packets[1].body, "");
}

TEST_F(Sarvel, BodySizeLimit) {
  standard_ini("LOGFILE=N");
  // The limit counts spooled bytes, not input bytes: 98 letters and a newline are 99 bytes on
  // input but 100 with CR LF, so 320 lines come to exactly 32000.
  std::string line(98, 'x');  // 100 bytes a line once spooled
  std::string body;
  for (int i = 0; i < 320; ++i) body += line + "\n";
  auto r = run("To: a@bbs\n\n" + body);  // exactly 32000 bytes: taken
  ASSERT_EQ(r.status, 0);
  auto run1 = drell::split_packets(read_file(net + "P28.NET"));
  ASSERT_EQ(run1.packets.size(), 1u);
  EXPECT_EQ(run1.packets[0].body.size(), 32000u);

  // One message is just past the limit and one is three times as long, so both a narrow and a wide
  // overrun are met. Skipping counts as success: the status stays 0.
  for (const std::string& big : {body + "y", body + body + body}) {
    ::unlink((net + "P28.NET").c_str());
    ::unlink((prog + "TAMB.INI").c_str());  // an oversized message never reads it
    r = run("To: a@bbs\n\n" + big);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Message too big, skipping.\n");
    EXPECT_FALSE(test_support::file_exists(net + "P28.NET"));
  }
}

TEST_F(Sarvel, MessageWithoutRecipientsDeliversNothing) {
  standard_ini();
  auto r = run("From: a@b\nSubject: none\n\nbody\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  // Logging is switched on here, yet no DRELL.LOG appears: the log is not created until there is a
  // delivery to enter.
  EXPECT_EQ(test_support::list_dir(prog), (std::vector<std::string>{"TAMB.INI"}));
  EXPECT_EQ(test_support::list_dir(net), std::vector<std::string>{"other"});
}

TEST_F(Sarvel, RecipientWithoutHostGoesToTheFirstGateway) {
  standard_ini("");
  // The comma and blank after sysop yield a second recipient with an empty name. It is delivered
  // like the first, with empty addressing text.
  auto r = run("To: sysop , \n\n");
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(stamped(r.out),
            "<stamp>\nMail from  to sysop@bbs.example.org delivered.\n"
            "<stamp>\nMail from  to @bbs.example.org delivered.\n");
  auto run = drell::split_packets(read_file(net + "P28.NET"));
  ASSERT_EQ(run.packets.size(), 2u);
  EXPECT_EQ(run.packets[1].addressing, "");
}

// A recipient with no host goes to the first gateway, but one whose host matches no gateway goes
// to the last. The first case depends on that difference, so the order of the GATEWAY lines
// matters.
TEST_F(Sarvel, SeveralAtsOrDashesSplitAtTheFirst) {
  standard_ini("LOGFILE=N");
  const std::string texts("\0\r\n\r\n", 5);  // no subject, sender, date or body
  struct {
    const char* to;
    std::string line;   // the delivery line after its stamp
    std::string bbs;    // the packets in the first gateway's directory
    std::string other;  // and in the last one's
  } cases[] = {
      // The host is B@BBS, which begins no field: the last gateway.
      {"a@b@bbs", "a@other.net", "", mail_packet(30, 0, 8, 7, std::string("A\0", 2) + texts)},
      // The node is the number after the first '-', -1, by its low 16 bits.
      {"x--1@bbs", "x@bbs.example.org", mail_packet(65535, 0, 7, 7, std::string("X\0", 2) + texts), ""},
      {"1-2-3@bbs", "1@2", mail_packet(2, 1, 7, 2, texts), ""},
  };
  // Both packet files are removed before each run, so an empty expected string also proves that
  // nothing was written to the other gateway.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.to);
    ::unlink((net + "P28.NET").c_str());
    ::unlink((net + "other/P28.NET").c_str());
    auto r = run(std::string("To: ") + c.to + "\n\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(stamped(r.out), "<stamp>\nMail from  to " + c.line + " delivered.\n");
    EXPECT_EQ(undated(read_file(net + "P28.NET")), c.bbs);
    EXPECT_EQ(undated(read_file(net + "other/P28.NET")), c.other);
  }
}

TEST_F(Sarvel, CtrlZEndsStandardInputForGood) {
  standard_ini("LOGFILE=N");
  // This text would add a recipient and body lines if reading resumed. It is longer than 64 KiB so
  // that a reader which only dropped the rest of its current buffer would still meet some of it.
  std::string lost;  // more than one read of text after the Ctrl-Z
  while (lost.size() < 70000) lost += "To: b@bbs\n\nlost\n";
  const std::string head = "To: a@bbs\n", tail = "\nkept\n";
  // The Ctrl-Z early, as the last byte of the first 64 KiB read, as the
  // first of the second, and further on.
  for (std::size_t at :
       {head.size() + tail.size(), std::size_t{65535}, std::size_t{65536}, std::size_t{70000}}) {
    SCOPED_TRACE(at);
    ::unlink((net + "P28.NET").c_str());
    // The padding fills the header, so the Ctrl-Z lands at offset `at` exactly. For 65535, head
    // and tail take 10 and 6 bytes, which leaves 65519 for padding; the first case needs none.
    const std::string before_z = head + test_support::padding_lines(at - head.size() - tail.size()) + tail;
    // If the padding were a byte off, the Ctrl-Z would miss the buffer edge and the test would
    // pass without trying it.
    ASSERT_EQ(before_z.size(), at);
    auto r = run(before_z + "\x1a" + lost);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(stamped(r.out), "<stamp>\nMail from  to a@bbs.example.org delivered.\n");
    EXPECT_EQ(undated(read_file(net + "P28.NET")),
              mail_packet(12, 0, 7, 7, std::string("A\0\0\r\n\r\nkept\r\n", 13)));
  }
}

// One way for a run to stop with status 1. `packet_written` tells whether a packet had already
// been appended by then, since a later failure does not take it back.
struct FailureCase {
  const char* name;
  std::string ini;  // TAMB.INI; empty: none
  std::string message;
  std::string out;  // expected standard output, stamps replaced
  bool packet_written;
};

// The log case has two recipients but expects one packet: the packet is appended before its log
// entry, and the failed log ends the run before b@bbs is reached. Its bare "logfile" line, without
// a value, is enough to switch logging on.
TEST_F(Sarvel, FailuresStopWithTheirMessageAndStatus1) {
  const std::string gw = "GATEWAY bbs " + net + " s 1 2\r\n";
  const FailureCase cases[] = {
      {"no TAMB.INI", "", "To: a@bbs\n\n", "Could not open " + prog + "TAMB.INI!\n", false},
      {"no section", "GATEWAY bbs " + net + " s 1 2\r\n", "To: a@bbs\n\n",
       "Could not find [DRELL] section in TAMB.INI, exiting.\n", false},
      {"no network directory", "[DRELL]\r\nGATEWAY bbs " + net + "missing s 1 2\r\n", "To: a@bbs\n\n",
       "Could not open " + NET + "MISSING\\P28.NET for writing.\n", false},
      {"log cannot be opened", "[DRELL]\r\nlogfile\r\n" + gw, "To: a@bbs b@bbs\n\n",
       "<stamp>\nMail from  to a@bbs delivered.\nCould not open " + prog + "DRELL.LOG, exiting\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ::unlink((prog + "TAMB.INI").c_str());
    ::unlink((net + "P28.NET").c_str());
    if (!c.ini.empty()) ini(c.ini);
    test_support::make_dirs(prog + "DRELL.LOG");  // a directory: cannot be opened for appending
    auto r = run(c.message);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(stamped(r.out), c.out);
    auto file = read_file(net + "P28.NET");
    EXPECT_EQ(drell::split_packets(file).packets.size(), c.packet_written ? 1u : 0u);
  }
}

TEST_F(Sarvel, ShortWriteCutsThePacketFileBack) {
  standard_ini("LOGFILE=N");
  const std::string earlier(4000, 'e');
  // The earlier bytes leave 96 below the cap of 4096. The body of 202 bytes fits in the spool by
  // itself but not behind them, so the failure falls on the packet file.
  write_file(net + "P28.NET", earlier);
  auto r = run("To: a@bbs\n\n" + std::string(200, 'x') + "\n", 4096);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Could not write to " + NET + "P28.NET, exiting.\n");
  EXPECT_EQ(read_file(net + "P28.NET"), earlier);
}

TEST_F(Sarvel, ShortLogWriteCutsTheLogBack) {
  standard_ini("LOGFILE=Y");
  // Only 6 bytes are left below the cap, less than a log entry. The log returns to its old length,
  // the packet already delivered to a@bbs stays, and b@bbs is not tried.
  const std::string earlier(4090, 'l');
  write_file(prog + "DRELL.LOG", earlier);
  auto r = run("To: a@bbs b@bbs\n\nhi\n", 4096);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(stamped(r.out), "<stamp>\nMail from  to a@bbs.example.org delivered.\nCould not write to " +
                                prog + "DRELL.LOG, exiting.\n");
  EXPECT_EQ(read_file(prog + "DRELL.LOG"), earlier);
  EXPECT_EQ(drell::split_packets(read_file(net + "P28.NET")).packets.size(), 1u);
}

TEST_F(Sarvel, SpoolThatCannotTakeTheBodyStops) {
  standard_ini("LOGFILE=N");
  auto r = run("To: a@bbs\n\n" + std::string(3000, 'x') + "\n", 1000);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Could not write temporary file, exiting.\n");
  EXPECT_FALSE(test_support::file_exists(net + "P28.NET"));
}

TEST_F(Sarvel, SpoolThatCannotTakeAnOversizedBodyStopsOnTheWrite) {
  // The spool fails before the size limit is reached: the failed write is
  // what the run reports, not the size.
  standard_ini("LOGFILE=N");
  std::string body;
  // Once spooled this would be 400 lines of 101 bytes, 40400 in all and over the 32000 allowed,
  // but the cap of 4096 is met long before that.
  for (int i = 0; i < 400; ++i) body += std::string(99, 'x') + "\n";
  auto r = run("To: a@bbs\n\n" + body, 4096);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Could not write temporary file, exiting.\n");
  EXPECT_FALSE(test_support::file_exists(net + "P28.NET"));
}

TEST_F(Sarvel, ConcurrentRunsAppendWholePackets) {
  standard_ini();
  constexpr int kRuns = 8;
  std::vector<std::thread> threads;
  std::vector<int> status(kRuns, -1);
  before = dos::now();
  for (int i = 0; i < kRuns; ++i) {
    // `i` is captured by value because the loop goes on changing it while the threads run. Each
    // thread writes its own element of `status`, so no lock is needed, and the elements are read
    // only after the joins.
    threads.emplace_back([&, i] {
      // Length and letter both depend on `i`, so bytes mixed in from another run would show in the
      // body. With no newline at the end, no CR LF is added and the packet body equals this
      // string.
      std::string body(20000 + i, static_cast<char>('a' + i));
      status[static_cast<std::size_t>(i)] =
          test_support::run_program(
              SARVEL_BIN,
              {prog + "sarvel", "To: u" + std::to_string(i) + "@bbs\n\n" + body, {"TZ=UTC"}, "", -1})
              .status;
    });
  }
  for (auto& t : threads) t.join();
  for (int s : status) EXPECT_EQ(s, 0);
  auto run = drell::split_packets(read_file(net + "P28.NET"));
  EXPECT_TRUE(run.whole);
  ASSERT_EQ(run.packets.size(), static_cast<std::size_t>(kRuns));
  for (const auto& p : run.packets) {
    ASSERT_EQ(p.addressing.size(), 2u);
    // The addressing is U and one digit, from U0 to U7, and the digit tells which body to expect.
    // This works only while `kRuns` is at most 10.
    int i = p.addressing[1] - '0';
    EXPECT_EQ(p.body, std::string(20000 + static_cast<std::size_t>(i), static_cast<char>('a' + i)));
  }
  std::string log = read_file(prog + "DRELL.LOG");
  std::size_t lines = 0;
  for (std::size_t at = log.find("delivered.\r\r\n"); at != std::string::npos;
       at = log.find("delivered.\r\r\n", at + 1))
    ++lines;
  EXPECT_EQ(lines, static_cast<std::size_t>(kRuns));
}

TEST_F(Sarvel, AnyInputGivesWholePacketsAndNoCrash) {
  standard_ini("LOGFILE=N");
  // A fixed seed gives the same noise on each run with the same library, so a failure can be
  // repeated.
  std::mt19937 rng(20261222);
  std::vector<std::string> inputs = {
      std::string("To: a@bbs\n\0\0\0\n", 14),     "To: a@bbs\n" + std::string(100000, 'L') + "\n\nbody",
      "To: a@bbs\n\n" + std::string(100000, 'L'), "To: a@bbs\r\r\r\nSubject: \x1a",
      "To: a@bbs\rSubject: cr only\r\rbody\r",
  };
  std::string many = "To:";
  for (int i = 0; i < 100; ++i) many += " r" + std::to_string(i) + "@bbs";
  inputs.push_back(many + "\n\nx\n");
  for (int i = 0; i < 12; ++i) {
    std::string noise = "To: n" + std::to_string(i) + "@bbs\n";
    // The bytes are drawn as int because the standard does not allow a character type for this
    // distribution.
    std::uniform_int_distribution<int> len(0, 3000), byte(0, 255);
    for (int n = len(rng); n > 0; --n) noise.push_back(static_cast<char>(byte(rng)));
    inputs.push_back(noise);
  }
  std::size_t delivered = 0;
  for (const auto& input : inputs) {
    auto r = run(input);
    EXPECT_EQ(r.status, 0) << r.out;
    auto file = read_file(net + "P28.NET");
    auto packets = drell::split_packets(file);
    ASSERT_TRUE(packets.whole);
    // The packet file is kept between inputs and grows. `delivered` is the count before this run,
    // so only the packets it added are looked at.
    for (std::size_t i = delivered; i < packets.packets.size(); ++i) {
      const auto& p = packets.packets[i];
      EXPECT_TRUE(p.well_formed);
      EXPECT_EQ(p.body.find('\0'), std::string::npos);
      EXPECT_LE(p.body.size(), 32000u);
    }
    delivered = packets.packets.size();
  }
  // There are 18 inputs: 5 fixed ones, the long To: line and 12 of noise. The total is therefore
  // 27, which also shows that the hundred recipients of the long line are not all delivered.
  EXPECT_EQ(delivered, inputs.size() - 1 + 10);
}

TEST_F(Sarvel, ClosedStandardOutputDoesNotStopTheDelivery) {
  standard_ini("LOGFILE=Y");
  test_support::RunOptions o{prog + "sarvel", "To: a@bbs b@bbs c@bbs\n\nhi\n", {"TZ=UTC"}, "", -1};
  o.stdout_closed = true;
  // The program is started directly here, to close its standard output, so the test notes the
  // times before and after the run itself.
  before = dos::now();
  auto r = test_support::run_program(SARVEL_BIN, o);
  after = dos::now();
  EXPECT_EQ(r.status, 0);
  auto run = drell::split_packets(undated(read_file(net + "P28.NET")));
  EXPECT_TRUE(run.whole);
  ASSERT_EQ(run.packets.size(), 3u);
  EXPECT_EQ(run.packets[2].addressing, "C");
  std::string log = read_file(prog + "DRELL.LOG");
  // With no output to read, the log is the evidence that the run went on to the last recipient.
  EXPECT_NE(log.find("to c@bbs.example.org delivered.\r\r\n"), std::string::npos) << log;
}

TEST_F(Sarvel, SpoolFileFallsBackToTmpWhenTmpdirPointsNowhere) {
  standard_ini("LOGFILE=N");
  // Two kinds of unusable TMPDIR: a path that does not exist, and one that exists but is a regular
  // file.
  for (const std::string& tmpdir : {dir / "missing", prog + "TAMB.INI"}) {
    ::unlink((net + "P28.NET").c_str());
    auto r = test_support::run_program(
        SARVEL_BIN, {prog + "sarvel", "To: a@bbs\n\nbody\n", {"TZ=UTC", "TMPDIR=" + tmpdir}, "", -1});
    EXPECT_EQ(r.status, 0) << tmpdir << r.out;
    auto run = drell::split_packets(read_file(net + "P28.NET"));
    ASSERT_EQ(run.packets.size(), 1u) << tmpdir;
    EXPECT_EQ(run.packets[0].body, "body\r\n");
  }
}

// A writer killed in the middle of an append left part of a packet behind:
// the next run cuts it away before it appends; bytes that are no packet of
// this system are left as they are.
TEST_F(Sarvel, TornPacketIsCutAwayForeignBytesAreLeftAlone) {
  standard_ini("LOGFILE=N");
  const std::string whole =
      mail_packet(12, 0, 7, 7, std::string("OLD\0s\0f\r\nd\r\n", 12) + std::string(500, 'o'));
  const std::string foreign = "a sysop's notes, not packets";
  struct TailCase {
    std::string file;
    std::size_t kept;  // bytes of it that stay
    bool cut;
  };
  // In the first case the file is a whole packet and 10 bytes of another. Those 10 are cut, so
  // `kept` is the size of the whole packet and the new one must start right there.
  const TailCase cases[] = {
      {whole + whole.substr(0, 10), whole.size(), true},
      {whole + whole.substr(0, 17), whole.size(), true},
      {whole + whole.substr(0, 24), whole.size(), true},
      {whole + whole.substr(0, 40), whole.size(), true},
      {whole + whole.substr(0, whole.size() - 1), whole.size(), true},
      // Behind a whole packet, 1 to 9 bytes are torn too, as far as their
      // fields go (fromuser, bytes 6 and 7, must be 0); alone they stay.
      {whole + whole.substr(0, 1), whole.size(), true},
      {whole + whole.substr(0, 5), whole.size(), true},
      {whole + whole.substr(0, 8), whole.size(), true},
      {whole + whole.substr(0, 9), whole.size(), true},
      {whole + std::string("\x0c\0\0\0\x07\0\x01\0\x07", 9), whole.size() + 9, false},
      {whole.substr(0, 9), 9, false},
      {foreign, foreign.size(), false},
  };
  for (const TailCase& c : cases) {
    SCOPED_TRACE(c.file.size());
    write_file(net + "P28.NET", c.file);
    auto r = run("To: a@bbs\n\nhi\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(stamped(r.out), (c.cut ? "Cut back a partial packet at the end of " + NET + "P28.NET.\n" : "") +
                                  "<stamp>\nMail from  to a@bbs.example.org delivered.\n");
    const std::string file = read_file(net + "P28.NET");
    // Splitting the file at `kept` checks both sides: what was there before is unchanged, and what
    // follows is the new packet and nothing else.
    EXPECT_EQ(file.substr(0, c.kept), c.file.substr(0, c.kept));
    EXPECT_EQ(undated(file.substr(c.kept)), mail_packet(12, 0, 7, 7, std::string("A\0\0\r\n\r\nhi\r\n", 11)));
  }
}

TEST_F(Sarvel, GatewayWithoutNetworkDirectoryNeverMeansHere) {
  // The run is given this empty directory as its working directory. If a missing network directory
  // were taken as an empty path, P28.NET would turn up in it.
  const std::string here = dir / "here/";
  test_support::make_dirs(here);
  write_file(prog + "aliases", "boss ann@bbs\r\n");
  struct ShortCase {
    const char* what;
    std::string section;
    std::string out;
  };
  // In the NUL case the directory does stand in the file, but behind the NUL. The line ends there
  // for the program, so it counts as a GATEWAY line without a directory.
  const ShortCase cases[] = {
      {"a short GATEWAY line", "GATEWAY bbs.example.org\r\n",
       "No network directory for A@BBS in TAMB.INI, exiting.\n"},
      {"a line cut by a NUL", std::string("GATEWAY bbs.example.org\0 ", 25) + net + " s 1 2\r\n",
       "No network directory for A@BBS in TAMB.INI, exiting.\n"},
      {"no GATEWAY line", "LOGFILE=N\r\n", "No network directory for A@BBS in TAMB.INI, exiting.\n"},
  };
  for (const ShortCase& c : cases) {
    SCOPED_TRACE(c.what);
    ini("[DRELL]\r\nLOGFILE=N\r\n" + c.section);
    auto r =
        test_support::run_program(SARVEL_BIN, {prog + "sarvel", "To: a@bbs\n\nhi\n", {"TZ=UTC"}, here, -1});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, c.out);
    EXPECT_TRUE(test_support::list_dir(here).empty());
  }
  // The text named is the recipient after its alias, before the cut at '@'.
  ini("[DRELL]\r\nGATEWAY bbs.example.org\r\n");
  auto r = test_support::run_program(SARVEL_BIN, {prog + "sarvel", "To: boss\n\nhi\n", {"TZ=UTC"}, here, -1});
  EXPECT_EQ(r.out, "No network directory for ANN@BBS in TAMB.INI, exiting.\n");
}

TEST_F(Sarvel, ReadErrorInTambIniStops) {
  char probe;
  int fd = ::open("/proc/self/mem", O_RDONLY);
  // The test needs a file that opens but fails when read. Where the system refuses the open, or
  // lets the read succeed, that cannot be set up and the test is skipped.
  if (fd < 0 || ::read(fd, &probe, 1) >= 0) GTEST_SKIP() << "no unreadable /proc/self/mem";
  ::close(fd);
  test_support::make_dirs(prog);
  // The link is resolved by the process that opens it, so the run opens its own memory: the open
  // succeeds and the first read, at address 0, fails. That gives "Could not read" instead of the
  // "Could not open" of a missing file.
  ASSERT_EQ(::symlink("/proc/self/mem", (prog + "TAMB.INI").c_str()), 0);
  auto r = run("To: a@bbs\n\nhi\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Could not read " + prog + "TAMB.INI, exiting.\n");
  EXPECT_FALSE(test_support::file_exists(net + "P28.NET"));
}

}  // namespace
