// pktview run for real on packet files built byte by byte: its exit
// statuses, how it finds names and directories, and its summary.
#include <gtest/gtest.h>

#include "tests/support/packet_bytes.h"
#include "tests/support/test_support.h"

namespace {

using test_support::packet_bytes;
using test_support::write_file;
using Strings = std::vector<std::string>;

// Appends a real NUL byte; adding the literal "\0" would append nothing, as it reads as an empty C
// string.
std::string nul_ended(const std::string& s) { return s + std::string(1, '\0'); }

// Payloads by layout: texts and body.
std::string mail_by_name(const std::string& name, const std::string& body = "hi\r\n") {
  // Main type 7 names its receiver in the payload, ahead of the subject, so the user number in the
  // header stays 0.
  return packet_bytes(1, 0, 28, 7, 0, nul_ended(name) + nul_ended("Subj") + "ann@far\r\nMon\r\n" + body);
}
std::string mail_by_number(unsigned user) {
  // Main type 2 puts the receiver's number in the header, and the payload starts at once with the
  // subject. Its 8 payload bytes make a packet of 32 bytes, which the size checks below rely on.
  return packet_bytes(1, user, 28, 2, 0, nul_ended("S") + "a\r\nd\r\n");
}
std::string post_numbered(unsigned subtype) {
  // Main type 3 holds the subtype's number in the header's minor_type, the last number passed.
  return packet_bytes(1, 0, 28, 3, subtype, nul_ended("S") + "a\r\nd\r\n");
}
std::string post_named(const std::string& subtype) {
  // Main type 26 leaves minor_type at 0 and puts the subtype's name first in the payload. An empty
  // name still yields its NUL, so the texts can be split.
  return packet_bytes(1, 0, 28, 26, 0, nul_ended(subtype) + nul_ended("S") + "a\r\nd\r\n");
}

// A packet with `daten` set.
std::string dated(std::string packet, unsigned long daten) {
  // The field lies at offset 14 of the header and is four bytes, little-endian. It is overwritten
  // in place, so the packet's length and all later offsets stay as they were. The packet must be
  // the single one in the string, or just the first is dated.
  packet.replace(14, 4, test_support::le32(daten));
  return packet;
}

class Pktview : public ::testing::Test {
 protected:
  // Works in the test's directory, so the names given and the names printed back are relative and
  // can be compared word for word.
  test_support::RunResult run(const Strings& args) {
    test_support::RunOptions o;
    o.cwd = dir.path();
    o.args = args;
    return test_support::run_program(PKTVIEW_BIN, o);
  }

  test_support::TempDir dir;
};

TEST_F(Pktview, ExitStatusSaysWhetherEveryFileIsSound) {
  const std::string sound =
      mail_by_name("JOHN SMITH") + mail_by_number(5) + post_numbered(12) + post_named("GEN");
  // Each unsound case differs from a sound file in one respect. The partial packet keeps 30 bytes,
  // a whole 24-byte header and 6 bytes of payload, so its header can be read but its payload ends
  // early. The method case replaces bytes 22 and 23, which belong to the first of four packets, so
  // one bad packet is enough to give status 1.
  const struct {
    const char* what;
    std::string bytes;
    int status;
    std::string says;  // a line the listing holds
  } cases[] = {
      {"whole, well-formed packets", sound, 0, "P1.NET: 4 packet(s), "},
      {"an empty file", "", 0, "P1.NET: 0 packet(s), 0 bytes"},
      {"a partial packet at the end", sound + mail_by_name("X").substr(0, 30), 1,
       "  30 byte(s) after the last whole packet: not a run of whole packets"},
      {"less than a header", "abc", 1, "  3 byte(s) after the last whole packet"},
      {"a payload that does not split", packet_bytes(1, 0, 28, 7, 0, nul_ended("NAME") + "no second NUL"), 1,
       "    not well-formed: the payload does not split into its texts"},
      {"a CR inside the subject", packet_bytes(1, 5, 28, 2, 0, nul_ended("a\rb") + "s\r\nd\r\n"), 1,
       "    not well-formed: the subject holds a CR"},
      {"an LF inside the sender", packet_bytes(1, 5, 28, 2, 0, nul_ended("a") + "s\nt\r\nd\r\n"), 1,
       "    not well-formed: the sender holds an LF"},
      {"a CR inside the name", mail_by_name("JO\rHN"), 1, "    not well-formed: the name holds a CR"},
      {"an unknown main type", packet_bytes(1, 0, 28, 9, 0, nul_ended("S") + "a\r\nd\r\n"), 1,
       "    not well-formed: main_type 9 is no known kind"},
      {"a mail to user number 0", mail_by_number(0), 1,
       "    not well-formed: touser is 0 in a mail to a user number"},
      {"a post to subtype number 0", post_numbered(0), 1,
       "    not well-formed: minor_type is 0 in a post to a numbered subtype"},
      {"a method other than 0", sound.substr(0, 22) + test_support::le16(3) + sound.substr(24), 1,
       "    not well-formed: method is 3, not 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The same file name is reused, each case replacing the bytes of the one before.
    write_file(dir / "P1.NET", c.bytes);
    auto r = run({"P1.NET"});
    EXPECT_EQ(r.status, c.status);
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    // Flaws in a packet are part of the listing, so standard error stays empty even when the
    // status is 1.
    EXPECT_EQ(r.err, "");
  }
}

TEST_F(Pktview, UsageErrors) {
  // The file exists and is sound, so the status 2 below can come from nothing but the arguments.
  write_file(dir / "P1.NET", post_numbered(1));
  for (const Strings& args : {Strings{}, Strings{"--bogus", "P1.NET"}, Strings{"-x", "P1.NET"},
                              Strings{"--summary", "--json", "P1.NET"}, Strings{"--json"}}) {
    SCOPED_TRACE(args.empty() ? "no arguments" : args.front());
    auto r = run(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    // Searched for anywhere in standard error, because a line naming the particular mistake may
    // stand before the usage.
    EXPECT_NE(r.err.find("usage: pktview [--summary | --json] [--charset NAME] FILE|DIRECTORY...\n"),
              std::string::npos)
        << r.err;
  }
}

TEST_F(Pktview, HelpAndVersion) {
  auto help = run({"--help"});
  EXPECT_EQ(help.status, 0);
  // rfind with position 0 can match at the very start and nowhere else, so this tests a prefix
  // without searching the rest.
  EXPECT_EQ(help.out.rfind("usage: pktview", 0), 0u) << help.out;
  auto version = run({"P1.NET", "--version"});  // an option anywhere; the missing file is not looked at
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("pktview (DRELL) ", 0), 0u) << version.out;
  EXPECT_EQ(version.err, "");
}

TEST_F(Pktview, NamesAreFoundTheDosWay) {
  test_support::make_dirs(dir / "net");
  write_file(dir / "net/P1.NET", post_numbered(12));
  // Case and backslashes are ignored when looking for the file, yet the output repeats the name as
  // it was typed. The 32 bytes are a 24-byte header and 8 bytes of payload. A lone "-" is taken as
  // a file name, not as standard input.
  const struct {
    const char* arg;
    int status;
    std::string out;
    std::string err;
  } cases[] = {
      {"net/p1.net", 0, "net/p1.net: 1 packet(s), 32 bytes\n", ""},
      {"NET\\P1.Net", 0, "NET\\P1.Net: 1 packet(s), 32 bytes\n", ""},
      {"net/P2.NET", 1, "", "pktview: net/P2.NET: cannot be read\n"},
      {"-", 1, "", "pktview: -: cannot be read\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arg);
    auto r = run({"--summary", c.arg});
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out.substr(0, c.out.size()), c.out);
    EXPECT_EQ(r.err, c.err);
  }
  // After "--" even an argument that looks like an option is a file name, so this gives status 1
  // for an unreadable file and not 2 for a usage error.
  auto after_dashes = run({"--", "--json"});  // a file of that name
  EXPECT_EQ(after_dashes.status, 1);
  EXPECT_EQ(after_dashes.err, "pktview: --json: cannot be read\n");
}

TEST_F(Pktview, ADirectoryStandsForItsPacketFiles) {
  test_support::make_dirs(dir / "net/sub.NET");  // a directory is no packet file
  write_file(dir / "net/P28.NET", mail_by_name("A"));
  write_file(dir / "net/p1.net", post_numbered(3));
  write_file(dir / "net/NOTES.TXT", "x");
  test_support::make_dirs(dir / "empty");

  // "NET" finds the directory net, and the names below it are printed with the spelling given
  // here. A directory without packet files is mentioned but is no failure, hence status 0.
  auto r = run({"--summary", "NET", "empty/"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("NET/P28.NET: 1 packet(s)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("NET/p1.net: 1 packet(s)"), std::string::npos) << r.out;
  // Capital P sorts before small p, so P28.NET comes first; an order that ignored case would put
  // p1.net ahead.
  EXPECT_LT(r.out.find("NET/P28.NET"), r.out.find("NET/p1.net"));  // byte order
  EXPECT_EQ(r.out.find("NOTES"), std::string::npos);
  EXPECT_EQ(r.out.find("sub.NET"), std::string::npos);
  EXPECT_NE(r.out.find("empty/: no packet files\n"), std::string::npos) << r.out;

  // Four bytes are less than a header, and one unsound file makes the status of the whole
  // directory 1.
  write_file(dir / "net/P2.NET", "junk");
  EXPECT_EQ(run({"net/"}).status, 1);
}

TEST_F(Pktview, SummaryCountsPerFile) {
  // The packets take 58, 32, 51, 32, 36, 32, 32 and 33 bytes, 306 in all; the three stray bytes
  // bring the file to the 309 expected below. The daten of 4000000000 lies above the signed 32-bit
  // maximum, 2147483647, so it must be read as unsigned to be the newest.
  write_file(dir / "P28.NET", dated(mail_by_name("JOHN SMITH"), 1797958750) + dated(mail_by_number(5), 100) +
                                  dated(mail_by_name("ANN"), 4000000000UL) + dated(post_numbered(12), 5000) +
                                  dated(post_named("GEN"), 5000) + dated(post_numbered(12), 5000) +
                                  dated(post_numbered(3), 5000) + dated(post_named(""), 5000) + "xyz");
  auto r = run({"--summary", "P28.NET"});
  // The stray bytes make the file unsound, but the packets before them are still counted in full.
  EXPECT_EQ(r.status, 1);
  // Numbered subtypes come in numeric order, 3 before 12, where text order would reverse them.
  // Named ones follow in quotes, so the empty name stays visible.
  EXPECT_EQ(r.out,
            "P28.NET: 8 packet(s), 309 bytes\n"
            "  mails by name:   2\n"
            "  mails by number: 1\n"
            "  posts to subtype 3: 1\n"
            "  posts to subtype 12: 2\n"
            "  posts to subtype \"\": 1\n"
            "  posts to subtype \"GEN\": 1\n"
            "  oldest daten:    100 (1970-01-01 00:01:40 UTC)\n"
            "  newest daten:    4000000000 (2096-10-02 07:06:40 UTC)\n"
            "  3 byte(s) after the last whole packet: not a run of whole packets\n");
}

}  // namespace
