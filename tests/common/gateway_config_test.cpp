/*
 * Pins down how TAMB.INI is read: the logging flag, the gateway chosen for a host, and gateways
 * counted and fetched by number. Most tests write a small TAMB.INI into the fixture's temporary
 * directory, call one reader through a helper and compare what it returns or leaves in its output
 * argument. The helpers fill that argument with marker values first, so that an untouched value
 * can be told from one that was set. The readers differ in read length, in whether a later section
 * ends the search and in what a missing [DRELL] header does, so a rule shown for one need not hold
 * for another.
 */
#include "common/gateway_config.h"

#include <gtest/gtest.h>

#include <string>

#include "common/fatal.h"
#include "tests/support/failing_calls.h"
#include "tests/support/test_support.h"

namespace {

using drell::gateway_rec;
using test_support::TempDir;
using test_support::write_file;

// A program directory holding a TAMB.INI.
class Ini : public testing::Test {
 protected:
  void write(const std::string& text) { write_file(dir_ / "TAMB.INI", text); }
  const std::string& path() const { return dir_.path(); }

  // The logging flag after read_ini, from a start value.
  std::uint16_t logging_after(std::uint16_t start) {
    // read_ini sets the flag only at a LOGFILE line after the header; without one the caller's
    // value comes back, which is why the tests choose it.
    std::uint16_t logging = start;
    drell::read_ini(test_support::plain_names(), path(), logging);
    return logging;
  }

 private:
  TempDir dir_;
};

// The message of the fatal error that `f` stops with; empty when it returns.
template <typename F>
std::string fatal_message(F f) {
  try {
    f();
  } catch (const drell::FatalError& e) {
    return e.message;
  }
  // An empty result fails a comparison with any expected message, so a reader that returns where
  // it should have stopped is caught too.
  return "";
}

gateway_rec loaded(std::string_view line) {
  gateway_rec g{"old", "OLD\\", "OLD\\", "1", "2"};
  drell::load_gateway_line(line, g);
  return g;
}

void expect_gateway(const gateway_rec& g, const char* domain, const char* netdir, const char* spooldir,
                    const char* tambnode, const char* uucpnode, const std::string& where) {
  EXPECT_EQ(g.domain, domain) << where;
  EXPECT_EQ(g.netdir, netdir) << where;
  EXPECT_EQ(g.spooldir, spooldir) << where;
  EXPECT_EQ(g.tambnode, tambnode) << where;
  EXPECT_EQ(g.uucpnode, uucpnode) << where;
}

// A Y anywhere in the value turns logging on; only without one does an N turn it off, and with
// neither it is on. So " no, yes" is on through its Y, " ON" is off through its N, and " OFF" is
// on because it holds neither letter.
TEST_F(Ini, LogfileValueYBeforeNElseOn) {
  struct {
    const char* value;
    bool on;
  } cases[] = {
      {" Y", true},     {"=yes", true},     {" ANY", true}, {"", true},     {" N", false},
      {"=no", false},   {" NONE", false},   {" ON", false}, {" OFF", true}, {" TRUE", true},
      {" FALSE", true}, {" no, yes", true}, {"\tn", false},
  };
  for (const auto& c : cases) {
    write(std::string("[DRELL]\r\nLOGFILE") + c.value + "\r\n");
    EXPECT_EQ(logging_after(0), c.on ? 1 : 0) << '"' << c.value << '"';
    // The second start value shows that the line sets the flag in both directions, even with an
    // empty value, and does not just keep what was there.
    EXPECT_EQ(logging_after(1), c.on ? 1 : 0) << '"' << c.value << '"';
  }
}

// The value begins right after the seventh character, with no separator needed: LOGFILEY leaves
// "Y" and turns logging on, while "LOGFIL Y" is not the key and keeps the start value.
TEST_F(Ini, LogfileKeyIsItsFirstSevenCharactersInAnyCase) {
  struct {
    const char* line;
    std::uint16_t start, logging;
  } cases[] = {
      {"logfile=n", 1, 0},     {"LogFile N", 1, 0}, {" LOGFILE N", 1, 1},  // a leading blank: not the key
      {"LOGFILENAME=X", 1, 0},                                             // NAME=X holds an N
      {"LOGFIL Y", 0, 0},      {"LOGFILEY", 0, 1},
  };
  for (const auto& c : cases) {
    write(std::string("[DRELL]\n") + c.line + "\n");
    EXPECT_EQ(logging_after(c.start), c.logging) << c.line;
  }
  // A line ends at its first NUL byte.
  write(std::string("[DRELL]\nLOGFILE N\0Y\n", 21));
  // The explicit length keeps the NUL in the file. Since a Y outranks an N, reading past the NUL
  // would give 1; the 0 shows that only " N" was seen.
  EXPECT_EQ(logging_after(1), 0);
}

// Sections do not end this search: a LOGFILE under [OTHER] counts once [DRELL] has been met, and a
// second [DRELL] is just another line. The header itself must start its line.
TEST_F(Ini, OnlyLinesAfterTheSectionHeaderCountAndTheLastDecides) {
  struct {
    const char* name;
    const char* ini;
    std::uint16_t start, logging;
  } cases[] = {
      {"before the header", "LOGFILE Y\r\n[DRELL]\r\n", 0, 0},
      {"no header", "LOGFILE Y\r\n[OTHER]\r\nLOGFILE Y\r\n", 0, 0},
      {"no header keeps the value", "LOGFILE N\r\n", 1, 1},
      {"later section", "[DRELL]\r\n[OTHER]\r\nLOGFILE Y\r\n", 0, 1},
      {"last decides", "[DRELL]\r\nLOGFILE Y\r\nLOGFILE N\r\n", 1, 0},
      {"last decides on", "[DRELL]\r\nLOGFILE N\r\nX=1\r\nLOGFILE\r\n", 0, 1},
      {"lower-case header", "[drell]\r\nLOGFILE Y\r\n", 0, 1},
      {"header with comment", "[DRELL] ; ours\r\nLOGFILE Y\r\n", 0, 1},
      {"header after a blank", " [DRELL]\r\nLOGFILE Y\r\n", 0, 0},
      {"first header only", "[DRELL]\r\nLOGFILE Y\r\n[DRELL]\r\nLOGFILE N\r\n", 1, 0},
      {"ctrl-z ends the file", "[DRELL]\r\nLOGFILE Y\r\n\x1aLOGFILE N\r\n", 0, 1},
  };
  for (const auto& c : cases) {
    write(c.ini);
    EXPECT_EQ(logging_after(c.start), c.logging) << c.name;
  }
}

TEST_F(Ini, ReadIniReadsLinesOfAtMost254Characters) {
  // A part of a longer line that begins with the key counts as a line.
  write("[DRELL]\n" + std::string(254, '-') + "LOGFILE Y\n");
  // The 254 dashes fill one read exactly, so the next read begins with LOGFILE.
  EXPECT_EQ(logging_after(0), 1);
  write("[DRELL]\n" + std::string(253, '-') + "LOGFILE Y\n");
  // With one dash fewer the first read also takes the L, and the next begins with "OGFILE Y",
  // which is not the key.
  EXPECT_EQ(logging_after(0), 0);
  // The value is what one read gave: a Y beyond it is not seen.
  write("[DRELL]\nLOGFILE N" + std::string(250, '-') + "Y\n");
  // The first read ends after "LOGFILE N" and 245 dashes; the remaining five dashes and the Y form
  // a part that does not begin with the key.
  EXPECT_EQ(logging_after(1), 0);
}

TEST_F(Ini, MissingFileStopsEachReaderWithItsMessage) {
  const std::string name = path() + "TAMB.INI";
  gateway_rec g;
  EXPECT_EQ(fatal_message([&] { logging_after(0); }), "Could not open " + name + "!\n");
  const std::string exiting = "Could not open " + name + ", exiting.\n";
  EXPECT_EQ(fatal_message([&] { drell::get_gateway(test_support::plain_names(), path(), "x", g); }), exiting);
  EXPECT_EQ(fatal_message([&] { drell::count_gateways(test_support::plain_names(), path()); }), exiting);
  EXPECT_EQ(fatal_message([&] { drell::get_gate(test_support::plain_names(), path(), 1, g); }), exiting);
}

TEST_F(Ini, FoundByItsNameInAnyLetterCase) {
  TempDir dir;
  // The readers ask for TAMB.INI, so on a file system that tells letter case apart this name is
  // found only through the resolver.
  write_file(dir / "tamb.ini", "[DRELL]\nLOGFILE Y\n");
  std::uint16_t logging = 0;
  drell::read_ini(test_support::plain_names(), dir.path(), logging);
  EXPECT_EQ(logging, 1);
}

// Only blanks separate tokens, and fields fill strictly in order, so a missing token shifts
// nothing and leaves the later fields empty. Node numbers keep five characters: 123456 becomes
// 12345.
TEST(LoadGatewayLine, TokensSeparatedByBlanksDirectoriesCompletedAndUpperCased) {
  struct {
    const char* line;
    const char* domain;
    const char* netdir;
    const char* spooldir;
    const char* tambnode;
    const char* uucpnode;
  } cases[] = {
      {"GATEWAY  alpha   c:\\pkt   d:/spool/   12   7\r\n", "alpha", "C:\\PKT\\", "D:/SPOOL/", "12", "7"},
      {"gateway a.b n\\ s/ 1 2", "a.b", "N\\", "S/", "1", "2"},
      {"GATEWAY x n s 123456 654321\n", "x", "N\\", "S\\", "12345", "65432"},
      {"GATEWAY x\tn s t 1 2\n", "x\tn", "S\\", "T\\", "1", "2"},  // a tab joins
      {"GATEWAY x n s 1 2 extra words\n", "x", "N\\", "S\\", "1", "2"},
      {"GATEWAY=x n s 1 2", "=x", "N\\", "S\\", "1", "2"},
      {"GATEWAY Mixed.Case n\xe9 s 1 2", "Mixed.Case", "N\xe9\\", "S\\", "1", "2"},
      // Fewer than five tokens: empty fields; an empty directory stays empty.
      {"GATEWAY only\r\n", "only", "", "", "", ""},
      {"GATEWAY d n\n", "d", "N\\", "", "", ""},
      {"GATEWAY", "", "", "", "", ""},
      {"GATEWAY    \r\n", "", "", "", "", ""},
      // The line end is cut first: nothing after it is a token.
      {"GATEWAY a\rb c d e f", "a", "", "", "", ""},
  };
  for (const auto& c : cases) {
    expect_gateway(loaded(c.line), c.domain, c.netdir, c.spooldir, c.tambnode, c.uucpnode, c.line);
  }
}

TEST(LoadGatewayLine, DomainKeepsItsFirst79Characters) {
  std::string domain(100, 'd');
  gateway_rec g = loaded("GATEWAY " + domain + " n s 1 2");
  EXPECT_EQ(g.domain, domain.substr(0, 79));
  // The 21 letters cut from the domain are dropped; they do not spill over into the next field.
  EXPECT_EQ(g.netdir, "N\\");
}

class GetGateway : public Ini {
 protected:
  void SetUp() override {
    write(
        "GATEWAY early x y 1 1\r\n"
        "[DRELL]\r\n"
        "GATEWAY alpha c:\\alpha\\pkt d:\\spool\\a 100 7\r\n"
        "; a comment\r\n"
        " GATEWAY hidden n s 1 1\r\n"
        "GATEWAY beta c:/beta/pkt d:/spool/b 200 8\r\n");
  }
  gateway_rec lookup(std::string_view known) {
    gateway_rec g{"prev", "PREV\\", "PREV\\", "9", "9"};
    drell::get_gateway(test_support::plain_names(), path(), known, g);
    return g;
  }
};

// Each line is loaded into the record before it is compared, in any letter case, so a failed
// search leaves the last line there. An address without '@' reaches get_gateway from write_local
// with an empty host, which is a prefix of everything and takes the first line.
TEST_F(GetGateway, FirstLineWithAFieldThatBeginsWithTheHostElseTheLast) {
  struct {
    const char* known;
    const char* domain;
  } cases[] = {
      {"BETA", "beta"},
      {"alpha", "alpha"},
      {"al", "alpha"},            // a prefix
      {"alphabet", "beta"},       // longer than every field: the last line stays
      {"", "alpha"},              // an empty host: the first line
      {"C:/BETA", "beta"},        // netdir
      {"d:\\spool\\a", "alpha"},  // spooldir
      {"2", "beta"},              // tambnode
      {"8", "beta"},              // uucpnode
      {"1", "alpha"},
      {"early", "beta"},   // lines before the header do not count
      {"hidden", "beta"},  // nor one with a leading blank
      {"nowhere", "beta"},
  };
  for (const auto& c : cases) EXPECT_EQ(lookup(c.known).domain, c.domain) << c.known;
  // A directory that does not end in a separator gets a backslash, even when its path is written
  // with slashes.
  expect_gateway(lookup("beta"), "beta", "C:/BETA/PKT\\", "D:/SPOOL/B\\", "200", "8", "beta");
}

// With beta as the last line, a match on it looks the same as the fallback. Here the wanted line
// is in the middle, so each field has to match by itself: "30" fits only 302.
TEST_F(GetGateway, AnyOneFieldSelectsALineBeforeTheLast) {
  write(
      "[DRELL]\r\n"
      "GATEWAY first c:\\first\\net d:\\first\\spool 101 201\r\n"
      "GATEWAY middle c:\\mid\\net d:\\mid\\spool 302 402\r\n"
      "GATEWAY last c:\\last\\net d:\\last\\spool 503 603\r\n");
  for (const char* known : {"MIDDLE", "c:\\mid\\net\\", "D:\\MID", "30", "402"}) {
    expect_gateway(lookup(known), "middle", "C:\\MID\\NET\\", "D:\\MID\\SPOOL\\", "302", "402", known);
  }
}

TEST_F(GetGateway, ReadsOnPastALaterSection) {
  write("[DRELL]\nGATEWAY alpha n s 1 2\n[OTHER]\nGATEWAY beta n s 3 4\n");
  EXPECT_EQ(lookup("beta").domain, "beta");
}

// write_local stops when netdir is empty, and st.gateway is kept between recipients, so leaving
// the record alone here decides what it sees.
TEST_F(GetGateway, WithoutGatewayLinesTheRecordStaysAsItWas) {
  write("[DRELL]\nLOGFILE Y\n");
  expect_gateway(lookup("x"), "prev", "PREV\\", "PREV\\", "9", "9", "no lines");
}

TEST_F(GetGateway, WithoutTheSectionTheProgramStops) {
  write("[OTHER]\nGATEWAY alpha n s 1 2\n");
  EXPECT_EQ(fatal_message([&] { lookup("alpha"); }),
            "Could not find [DRELL] section in TAMB.INI, exiting.\n");
}

TEST_F(GetGateway, ReadsLinesOfAtMost126Characters) {
  // The rest of a long line is a line of its own, and may be a GATEWAY line.
  const std::string first = "GATEWAY alpha n s 1 2 ";
  // The first part is 22 characters, so 104 dashes fill the read of 126 and the next begins with
  // GATEWAY.
  write("[DRELL]\n" + first + std::string(126 - first.size(), '-') + "GATEWAY beta n s 3 4\n");
  EXPECT_EQ(lookup("beta").domain, "beta");
  // With 103 dashes the G falls into the first read; "ATEWAY beta" is no gateway line, and alpha
  // stays as the last one loaded.
  write("[DRELL]\n" + first + std::string(126 - first.size() - 1, '-') + "GATEWAY beta n s 3 4\n");
  EXPECT_EQ(lookup("beta").domain, "alpha");
}

class Gates : public Ini {
 protected:
  std::uint16_t count() { return drell::count_gateways(test_support::plain_names(), path()); }
  gateway_rec gate(std::int16_t i) {
    gateway_rec g{"prev", "", "", "", ""};
    drell::get_gate(test_support::plain_names(), path(), i, g);
    return g;
  }
};

// Unlike get_gateway, these two stop at the next section, so "four" is neither counted nor
// fetched. Numbers start at 1; zero and below give the first gateway.
TEST_F(Gates, CountStopsAtTheNextSectionAndGetGateReachesTheSameLines) {
  write(
      "GATEWAY before n s 1 2\r\n"
      "[DRELL]\r\n"
      "GATEWAY one n s 1 2\r\n"
      " GATEWAY blank n s 1 2\r\n"
      "LOGFILE Y\r\n"
      "GATEWAY two n s 1 2\r\n"
      "gateway three n s 1 2\r\n"
      "[OTHER]\r\n"
      "GATEWAY four n s 1 2\r\n");
  EXPECT_EQ(count(), 3);
  const char* names[] = {"one", "two", "three"};
  for (std::int16_t i = 1; i <= 3; ++i) EXPECT_EQ(gate(i).domain, names[i - 1]) << i;
  EXPECT_EQ(gate(0).domain, "one");
  EXPECT_EQ(gate(-5).domain, "one");
  // A number past the count leaves the record untouched, rather than holding the last gateway
  // passed on the way.
  EXPECT_EQ(gate(5).domain, "prev");
}

TEST_F(Gates, WithoutTheSectionNothingIsCountedOrLoaded) {
  write("GATEWAY one n s 1 2\n[drel]\nGATEWAY two n s 1 2\n");
  // A missing header is no fatal error here, as it is for get_gateway: the count is 0 and the
  // record stays.
  EXPECT_EQ(count(), 0);
  EXPECT_EQ(gate(1).domain, "prev");
}

// The bracket must be the first character of a read, not of a written line: after 126 dashes "[X]"
// starts a new read and ends the count, while " [X]" does not.
TEST_F(Gates, AnyLineThatBeginsWithABracketEndsTheCount) {
  struct {
    const char* name;
    std::string ini;
    std::uint16_t count;
  } cases[] = {
      {"empty section", "[DRELL]\n", 0},
      {"bracket comment", "[DRELL]\nGATEWAY a n s 1 2\n[\nGATEWAY b n s 1 2\n", 1},
      {"blank before bracket", "[DRELL]\nGATEWAY a n s 1 2\n [X]\nGATEWAY b n s 1 2\n", 2},
      {"part of a long line",
       "[DRELL]\nGATEWAY a n s 1 2\n" + std::string(126, '-') + "[X]\nGATEWAY b n s 1 2\n", 1},
      {"gateway part of a long line", "[DRELL]\n" + std::string(126, '-') + "GATEWAY b n s 1 2\n", 1},
  };
  for (const auto& c : cases) {
    write(c.ini);
    EXPECT_EQ(count(), c.count) << c.name;
  }
}

}  // namespace
