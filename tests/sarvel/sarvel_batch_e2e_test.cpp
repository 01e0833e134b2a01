// A message to several recipients: the packets that go to one packet file
// are flushed once, before their delivery lines; whatever stops the run,
// the recipients before the failure are delivered and reported, and none
// after it leaves a packet.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>

#include "common/packet_reader.h"
#include "platform/ascii.h"
#include "platform/clock.h"
#include "tests/support/packet_bytes.h"
#include "tests/support/sarvel_run.h"
#include "tests/support/test_support.h"

namespace {

using test_support::read_file;
using test_support::write_file;

// Runs the importer on one message with several recipients and checks how their packets are spread
// over the files and what is reported. The settings must be written with ini() before run(), which
// feeds the message to the program; users() then reads back who got a packet, and stamped() makes
// the output comparable. Gateways a and b have their own directories, while c has none and so
// serves as a recipient that stops the run.
class SarvelBatch : public test_support::SarvelRun {
 protected:
  void SetUp() override {
    SarvelRun::SetUp();
    test_support::make_dirs(net + "b");
  }

  // Gateways a (net/) and b (net/b/), and a short line for gateway c.
  void ini(const char* logfile) {
    write_file(prog + "TAMB.INI", std::string("[DRELL]\r\n") + logfile + "\r\nGATEWAY a.example " + net +
                                      " s 1 7\r\nGATEWAY b.example " + net +
                                      "b/ s 2 7\r\nGATEWAY c.example\r\n");
  }

  test_support::RunResult run(const std::string& to, long long limit = -1) {
    return run_sarvel({}, "From: ann\nTo: " + to + "\n\n" + body, limit);
  }

  // The users that the packets of a file are addressed to, by name.
  std::string users(const std::string& file) const {
    // Names are joined in file order, each closed by a semicolon, so one comparison covers count,
    // order and addressee. A file that was not created gives an empty text.
    std::string names;
    const drell::PacketRun run = drell::split_packets(read_file(file));
    EXPECT_TRUE(run.whole) << file;
    for (const auto& p : run.packets) names += p.addressing + ";";
    return names;
  }

  static std::string line(const char* user) {
    std::string text = "<stamp>\nMail from ann to ";
    text.append(user).append(" delivered.\n");
    return text;
  }

  // A packet for u1 from ann takes 313 bytes after its header: 3 for the name, 1 for the empty
  // subject, 5 for the sender, 2 for the empty date and 302 for the body with CR LF. Two of them
  // cannot fit into 500 bytes, which the short-file case below relies on.
  std::string body = std::string(300, 'x') + "\n";
};

TEST_F(SarvelBatch, EachFileGetsItsPacketsInOrderAndEveryLineIsReported) {
  ini("LOGFILE=Y");
  std::string to, out, in_a;
  for (int i = 1; i <= 10; ++i) {
    std::string u = "u";
    u += std::to_string(i);
    // Recipients 4 and 5 break the sequence for gateway a, so the run changes from a's file to b's
    // and back again.
    const bool on_b = i == 4 || i == 5;
    if (i > 1) to += ", ";
    to.append(u).append(on_b ? "@b" : "@a");
    out += line((u + (on_b ? "@b.example" : "@a.example")).c_str());
    if (!on_b) in_a.append(ascii::to_upper(u)).append(";");
  }
  auto r = run(to);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(stamped(r.out), out);
  EXPECT_EQ(users(net + "P28.NET"), in_a);
  EXPECT_EQ(users(net + "b/P28.NET"), "U4;U5;");
  const std::string log = read_file(prog + "DRELL.LOG");
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 20);  // two lines a delivery
}

TEST_F(SarvelBatch, AFailureLeavesThePacketsBeforeItWholeAndReportedAndNoneAfterIt) {
  struct FailureCase {
    const char* what;
    const char* logfile;
    std::string to;
    long long limit;
    bool log_is_directory;
    std::string out;
    std::string in_a, in_b;
  };
  const std::string write_failed = "Could not write to " + ascii::to_upper(net) + "P28.NET, exiting.\n";
  // In the log case u1's packet and its output line are there although the log fails, since both
  // come before the log entry; u2 goes to the same file but leaves nothing.
  const FailureCase cases[] = {
      {"the third recipient's gateway has no network directory", "LOGFILE=N", "u1@a, u2@a, u3@c, u4@a", -1,
       false,
       line("u1@a.example") + line("u2@a.example") + "No network directory for U3@C in TAMB.INI, exiting.\n",
       "U1;U2;", ""},
      {"the log cannot be opened at the first line", "LOGFILE=Y", "u1@a, u2@a, u3@a", -1, true,
       line("u1@a.example") + "Could not open " + prog + "DRELL.LOG, exiting\n", "U1;", ""},
      {"the second packet does not fit the file", "LOGFILE=N", "u1@a, u2@a, u3@a", 500, false,
       line("u1@a.example") + write_failed, "U1;", ""},
      {"a failure after a change of file", "LOGFILE=N", "u1@b, u2@b, u3@a, u4@c, u5@a", -1, false,
       line("u1@b.example") + line("u2@b.example") + line("u3@a.example") +
           "No network directory for U4@C in TAMB.INI, exiting.\n",
       "U3;", "U1;U2;"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.what);
    ::unlink((net + "P28.NET").c_str());
    ::unlink((net + "b/P28.NET").c_str());
    ::rmdir((prog + "DRELL.LOG").c_str());
    ::unlink((prog + "DRELL.LOG").c_str());
    // A directory under the log's name makes opening it for appending fail, even for root.
    if (c.log_is_directory) test_support::make_dirs(prog + "DRELL.LOG");
    ini(c.logfile);
    auto r = run(c.to, c.limit);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(stamped(r.out), c.out);
    EXPECT_EQ(users(net + "P28.NET"), c.in_a);
    EXPECT_EQ(users(net + "b/P28.NET"), c.in_b);
  }
}

}  // namespace
