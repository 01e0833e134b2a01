// The news importer run for real: argv[0] in a temporary program directory
// holding TAMB.INI, NEWS.LST and CONFIG.DAT, a spool of news batches, and
// the bytes it leaves behind compared.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <iterator>
#include <map>
#include <random>
#include <thread>

#include "common/packet_reader.h"
#include "platform/ascii.h"
#include "platform/clock.h"
#include "tests/support/test_support.h"
#include "tests/tolvan/tolvan_test_util.h"

namespace {

using test_support::file_exists;
using test_support::list_dir;
using test_support::read_file;
using test_support::write_file;
using tolvan_test::post;
using Strings = std::vector<std::string>;

std::string nul_ended(const std::string& s) { return s + std::string(1, '\0'); }

// The BBS's configuration record with `tempdir` in its field.
std::string config_record(const std::string& tempdir, std::size_t size = 5660) {
  std::string rec(5660, '\0');
  rec.replace(367, tempdir.size(), tempdir);
  for (std::size_t i = 0; i < 367; ++i) rec[i] = 'c';  // other fields
  return rec.substr(0, size);
}

class Tolvan : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const auto& d : {spool, net, tmp, cwd}) test_support::make_dirs(d);
    ini("LOGFILE=Yes\r\nGATEWAY news.example " + net + " " + spool + " 1 12\r\n");
    write_file(prog + "NEWS.LST", "5 comp.a\r\nGEN misc.b\r\nNONE alt.junk\r\n");
    write_file(prog + "CONFIG.DAT", config_record(tmp));
  }

  void ini(const std::string& drell_section) {
    write_file(prog + "TAMB.INI", "[TAMB]\r\nNAME=x\r\n[DRELL]\r\n" + drell_section);
  }

  test_support::RunResult run(Strings env = {}, long long limit = -1, const std::string& dir = "") {
    before = dos::now();
    auto r =
        test_support::run_program(TOLVAN_BIN, {prog + "tolvan", "", env, dir.empty() ? cwd : dir, limit});
    after = dos::now();
    return r;
  }

  // A packet file with every `daten` checked to lie in the run and zeroed.
  std::string undated(const std::string& name) const { return undated_bytes(read_file(name)); }
  std::string undated_bytes(std::string file) const {
    return test_support::undated(std::move(file), before, after);
  }

  // The name of a spool file as the program builds it.
  std::string built(const std::string& dir, const std::string& name) const {
    return ascii::to_upper(dir) + name;
  }

  test_support::TempDir dir;
  std::string prog = dir / "bbs/";
  std::string spool = dir / "spool/";
  std::string net = dir / "net/";
  std::string tmp = dir / "tmp/";
  std::string cwd = dir / "cwd/";
  std::int64_t before = 0, after = 0;
};

const std::string kTwoArticles =
    "#! rnews 120\n"
    "Path: hub!ann\nFrom: ann@far\nNewsgroups: comp.a,alt.junk,misc.b\nSubject: Hi\nDate: Mon\n"
    "\nline one\n\nline three\n"
    "#! rnews 40\r\n"
    "From: bob@hub\r\nNewsgroups: rec.unmapped, misc.b\r\n\r\nsecond\r\n";

TEST_F(Tolvan, BatchesArePostedAndDeleted) {
  write_file(spool + "D1.DAT", kTwoArticles);
  write_file(spool + "D1.XQT", "x");
  write_file(spool + "D1.CMD", "c");
  write_file(spool + "d2.dat", "#! rnews 9\nSubject: Lower\n\nthird");  // a name in lower case
  write_file(spool + "d2.xqt", "x");
  write_file(spool + "KEEP.TXT", "k");
  auto r = run();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "Reading 2 articles from " + built(spool, "D1.DAT") +
                       "\n"
                       "Posting to subtype 5 (comp.a)\n"
                       "Posting to subtype GEN (misc.b)\n"
                       "Posting to subtype GEN (misc.b)\n"
                       "Reading 1 articles from " +
                       built(spool, "d2.dat") +
                       "\n"
                       "Posting to subtype GEN (misc.b)\n");
  EXPECT_EQ(r.err, "");
  const std::string body1 = "line one\r\n\r\nline three\r\n";
  const std::string texts1 = nul_ended("Hi") + "ann@far\r\nMon\r\n";
  const std::string texts2 = nul_ended("GEN") + nul_ended("Hi") + "bob@hub\r\nMon\r\n";  // carried values
  const std::string texts3 = nul_ended("GEN") + nul_ended("Lower") + "bob@hub\r\nMon\r\n";
  EXPECT_EQ(undated(net + "P1.NET"),
            post(1, 12, 3, 5, texts1 + body1) + post(1, 12, 26, 0, nul_ended("GEN") + texts1 + body1) +
                post(1, 12, 26, 0, texts2 + "second\r\n") + post(1, 12, 26, 0, texts3 + "third"));
  EXPECT_EQ(list_dir(spool), Strings{"KEEP.TXT"});
  EXPECT_EQ(list_dir(net), Strings{"P1.NET"});
  EXPECT_TRUE(list_dir(tmp).empty());
  EXPECT_TRUE(list_dir(cwd).empty());
}

TEST_F(Tolvan, SpoolNameCannotReachOutsideTheSpool) {
  // A name with backslashes would be read as directories in a full name.
  test_support::make_dirs(spool + "a");
  write_file(dir / "victim.DAT", kTwoArticles);
  write_file(dir / "victim.XQT", "x");
  write_file(spool + "a\\..\\..\\victim.DAT", kTwoArticles);
  write_file(tmp + "TMP5.$$$", "left");
  auto r = run();
  EXPECT_EQ(r.status, 0);
  // Said each run, so the sysop learns why the batch stays.
  EXPECT_EQ(r.out, "Skipping " + built(spool, "a\\..\\..\\victim.DAT") + ", its name holds a backslash.\n");
  EXPECT_EQ(read_file(dir / "victim.DAT"), kTwoArticles);
  EXPECT_TRUE(file_exists(dir / "victim.XQT"));
  EXPECT_TRUE(list_dir(net).empty());
  EXPECT_TRUE(file_exists(tmp + "TMP5.$$$"));  // no batch was worked: no sweep

  // Among other batches it is said in byte order, and the sweep is made.
  write_file(spool + "A.DAT", "");
  write_file(spool + "b.DAT", "");
  r = run();
  EXPECT_EQ(r.out, "Reading 0 articles from " + built(spool, "A.DAT") + "\nSkipping " +
                       built(spool, "a\\..\\..\\victim.DAT") +
                       ", its name holds a backslash.\nReading 0 articles from " + built(spool, "b.DAT") +
                       "\n");
  EXPECT_FALSE(file_exists(tmp + "TMP5.$$$"));
}

TEST_F(Tolvan, CompanionsAreExactlyTheDataFilesOwn) {
  // A spool directory whose name holds a dot, and a data file whose name
  // holds two: only the text after the last dot of the full name changes.
  const std::string dotted = dir / "spool.d/";
  ini("LOGFILE=N\r\nGATEWAY news.example " + net + " " + dotted + " 1 12\r\n");
  const std::string batch = "#! rnews\nNewsgroups: comp.a\n\nbody\n";
  write_file(dotted + "z.y.DAT", batch);
  write_file(dotted + "w.DAT", batch);
  for (const char* name : {"z.y.XQT", "z.y.CMD", "z.XQT", "z.CMD", "w.XQT", "w.CMD"})
    write_file(dotted + name, name);
  write_file(dir / "spool.XQT", "beside the spool");
  write_file(dir / "spool.CMD", "beside the spool");
  auto r = run();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "Posting to subtype 5 (comp.a)\nPosting to subtype 5 (comp.a)\n");
  EXPECT_EQ(list_dir(dotted), (Strings{"z.CMD", "z.XQT"}));
  EXPECT_TRUE(file_exists(dir / "spool.XQT"));
  EXPECT_TRUE(file_exists(dir / "spool.CMD"));
}

TEST_F(Tolvan, CtrlZEndsADataFileForGood) {
  std::string lost;  // more than one read of text after the Ctrl-Z
  while (lost.size() < 70000) lost += "#! rnews 20\nNewsgroups: comp.a\n\nlost\n";
  const std::string head = "#! rnews 1\nNewsgroups: misc.b\n", tail = "\nkept\n";
  // The Ctrl-Z early, as the last byte of the first 64 KiB read, as the
  // first of the second, and further on.
  for (std::size_t at :
       {head.size() + tail.size(), std::size_t{65535}, std::size_t{65536}, std::size_t{70000}}) {
    SCOPED_TRACE(at);
    ::unlink((net + "P1.NET").c_str());
    const std::string before_z = head + test_support::padding_lines(at - head.size() - tail.size()) + tail;
    ASSERT_EQ(before_z.size(), at);
    write_file(spool + "D.DAT", before_z + "\x1a" + lost);
    auto r = run();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "Reading 1 articles from " + built(spool, "D.DAT") + "\nPosting to subtype GEN (misc.b)\n");
    EXPECT_EQ(undated(net + "P1.NET"),
              post(1, 12, 26, 0, nul_ended("GEN") + nul_ended("") + "\r\n\r\nkept\r\n"));
    EXPECT_TRUE(list_dir(spool).empty());
  }
}

TEST_F(Tolvan, EmptyBatchesAreCountedAndDeleted) {
  ini("LOGFILE=Yes\r\nGATEWAY news.example " + net + " " + spool + " 1 12\r\n");
  write_file(spool + "A.DAT", "");
  write_file(spool + "B.DAT", "#! rnews 5\nFrom: a\nSubject: no body\n");
  auto r = run();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "Reading 0 articles from " + built(spool, "A.DAT") + "\nReading 1 articles from " +
                       built(spool, "B.DAT") + "\n");
  EXPECT_TRUE(list_dir(spool).empty());
  EXPECT_TRUE(list_dir(net).empty());
}

TEST_F(Tolvan, ArticleSizeLimit) {
  ini("LOGFILE=No\r\nGATEWAY news.example " + net + " " + spool + " 1 12\r\n");
  std::string lines;
  for (int i = 0; i < 319; ++i) lines += std::string(98, 'x') + "\n";  // 100 bytes a line staged
  const std::string exact = lines + std::string(98, 'x') + "\n";       // 32000
  const std::string over = lines + std::string(99, 'x') + "\n";        // 32001
  write_file(spool + "D.DAT",
             "#! rnews\nNewsgroups: comp.a\n\n" + exact + "#! rnews\n\n" + over + "#! rnews\n\nsmall\n");
  write_file(tmp + "TMP7.$$$", "left from before");
  write_file(tmp + "TMPX.TXT", "not ours");
  auto r = run();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "Posting to subtype 5 (comp.a)\nMessage too big, skipping.\nPosting to subtype 5 (comp.a)\n");
  auto run = drell::split_packets(read_file(net + "P1.NET"));
  ASSERT_EQ(run.packets.size(), 2u);
  EXPECT_EQ(run.packets[0].body.size(), 32000u);
  EXPECT_EQ(run.packets[1].body, "small\r\n");
  EXPECT_EQ(list_dir(tmp), Strings{"TMPX.TXT"});  // the sweep took the rest
}

TEST_F(Tolvan, TemporaryDirectories) {
  ini("LOGFILE=N\r\nGATEWAY news.example " + net + " " + spool + " 1 12\r\n");
  write_file(spool + "D.DAT", "#! rnews\nNewsgroups: comp.a\n\n" + std::string(32001, 'x') + "\n");
  // TMP names the directory of the article files; the sweep looks only in
  // the temporary directory, so the skipped article's file stays there.
  test_support::make_dirs(dir / "env");
  auto r = run({"TMP=" + dir.path() + "env"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "Message too big, skipping.\n");
  EXPECT_EQ(list_dir(dir / "env"), Strings{"TMP0.$$$"});
  EXPECT_TRUE(list_dir(tmp).empty());

  // A TMP directory that does not exist is passed over for the temporary
  // directory; one without a final separator is swept all the same.
  write_file(prog + "CONFIG.DAT", config_record(dir / "tmp"));
  write_file(spool + "D.DAT", "#! rnews\nNewsgroups: comp.a\n\n" + std::string(32001, 'x') + "\n");
  r = run({"TMP=" + dir.path() + "missing"});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(list_dir(tmp).empty());
  EXPECT_EQ(list_dir(dir / "env"), Strings{"TMP0.$$$"});
}

// Names that only look like the rule's (a leading zero, another case of
// the same number) do not take its numbers: beside a stray TMP01.$$$ the
// article file is TMP1.$$$.  An article too big keeps its file, and in the
// TMP directory the sweep never looks, so the name it had is seen.
TEST_F(Tolvan, AStrayNameWithALeadingZeroTakesNoNumber) {
  ini("LOGFILE=N\r\nGATEWAY news.example " + net + " " + spool + " 1 12\r\n");
  const std::string env = dir / "env/";
  write_file(env + "TMP0.$$$", "taken");
  write_file(env + "TMP01.$$$", "a stray file");
  write_file(env + "TMP002.$$$", "another");
  write_file(spool + "D.DAT", "#! rnews\nNewsgroups: comp.a\n\n" + std::string(32001, 'x') + "\n");
  auto r = run({"TMP=" + env});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "Message too big, skipping.\n");
  EXPECT_EQ(list_dir(env), (Strings{"TMP0.$$$", "TMP002.$$$", "TMP01.$$$", "TMP1.$$$"}));
  EXPECT_EQ(read_file(env + "TMP01.$$$"), "a stray file");
  EXPECT_EQ(read_file(env + "TMP1.$$$").size(), 32003u);
}

TEST_F(Tolvan, ConfigurationRecord) {
  // Where the temporary directory points is seen by the sweep: a leftover
  // article file there is gone after a run with a data file, one in the
  // decoy directory stays.
  struct ConfigCase {
    const char* what;
    bool present;
    std::string record;
    std::string out;
    std::string swept;  // directory of the temporary directory
    std::string decoy;
  };
  const std::string z79(79, 'z');
  const ConfigCase cases[] = {
      {"missing: the program directory", false, "",
       "Could not open " + prog + "CONFIG.DAT, using " + prog + " as temporary directory\n", prog, tmp},
      {"short: what was read of the field", true, config_record("abcdef").substr(0, 367 + 2), "", cwd + "ab/",
       cwd + "abcdef/"},
      {"shorter than the field: empty", true, config_record("abcdef").substr(0, 300), "", cwd,
       cwd + "abcdef/"},
      {"a field of 80 characters keeps 79", true, config_record(z79 + "z"), "", cwd + z79 + "/",
       cwd + z79 + "z/"},
  };
  for (const ConfigCase& c : cases) {
    ::unlink((prog + "CONFIG.DAT").c_str());
    if (c.present) write_file(prog + "CONFIG.DAT", c.record);
    write_file(c.swept + "TMP9.$$$", "left");
    write_file(c.decoy + "TMP9.$$$", "left");
    write_file(spool + "D.DAT", "#! rnews\n\nx\n");
    ini("LOGFILE=N\r\nGATEWAY news.example " + net + " " + spool + " 1 12\r\n");
    auto r = run({"TMP=" + dir.path() + "missing"});
    EXPECT_EQ(r.status, 0) << c.what;
    EXPECT_EQ(r.out, c.out) << c.what;
    EXPECT_FALSE(file_exists(c.swept + "TMP9.$$$")) << c.what;
    EXPECT_TRUE(file_exists(c.decoy + "TMP9.$$$")) << c.what;
    ::unlink((c.decoy + "TMP9.$$$").c_str());
  }
}

TEST_F(Tolvan, GatewaysShareTheRunState) {
  const std::string net2 = dir / "net2/", spool2 = dir / "spool2/", spool3 = dir / "spool3/";
  for (const auto& d : {net2, spool2, spool3}) test_support::make_dirs(d);
  ini("LOGFILE=N\r\n"
      "GATEWAY one " +
      net + " " + spool +
      " 1 12\r\n"
      "GATEWAY empty " +
      net2 + " " + spool3 +
      " 2 13\r\n"
      "GATEWAY same " +
      net2 + " " + spool +
      " 2 13\r\n"
      "GATEWAY two " +
      net2 + " " + spool2 +
      " 2 13\r\n"
      "[NEXT]\r\nGATEWAY never " +
      net2 + " " + dir.path() + "spool4 9 9\r\n");
  write_file(net + "P1.NET", std::string(100001, 'F'));  // full: the first post goes to P2.NET
  write_file(net2 + "P1.NET", "");
  write_file(spool + "A.DAT", "#! rnews\nSubject: carried\nNewsgroups: comp.a\n\nbody one\n");
  write_file(spool2 + "B.DAT", "#! rnews\n\nbody two\n");
  write_file(spool3 + "TMP1.$$$", "not in the temporary directory");
  write_file(dir / "spool4/C.DAT", "#! rnews\n\nnever read\n");
  auto r = run();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "Posting to subtype 5 (comp.a)\nPosting to subtype 5 (comp.a)\n");
  const std::string texts = nul_ended("carried") + "\r\n\r\n";
  EXPECT_EQ(read_file(net + "P1.NET").size(), 100001u);
  EXPECT_EQ(undated(net + "P2.NET"), post(1, 12, 3, 5, texts + "body one\r\n"));
  // The number holds for the next gateway, and so do the header values.
  EXPECT_EQ(read_file(net2 + "P1.NET"), "");
  EXPECT_EQ(undated(net2 + "P2.NET"), post(2, 13, 3, 5, texts + "body two\r\n"));
  EXPECT_TRUE(list_dir(spool).empty());
  EXPECT_TRUE(list_dir(spool2).empty());
  EXPECT_EQ(list_dir(spool3), Strings{"TMP1.$$$"});
  EXPECT_TRUE(file_exists(dir / "spool4/C.DAT"));
}

TEST_F(Tolvan, SweepOnlyAfterAGatewayWithDataFiles) {
  write_file(tmp + "TMP3.$$$", "left");
  write_file(tmp + "tmp12.$$$", "left");
  auto r = run();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(list_dir(tmp), (Strings{"TMP3.$$$", "tmp12.$$$"}));
  write_file(spool + "D.DAT", "");
  r = run();
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(list_dir(tmp).empty());
}

TEST_F(Tolvan, MissingMapPostsNothing) {
  ::unlink((prog + "NEWS.LST").c_str());
  ini("LOGFILE=N\r\nGATEWAY news.example " + net + " " + spool + " 1 12\r\n");
  write_file(spool + "D.DAT", "#! rnews\nNewsgroups: comp.a\n\nx\n");
  auto r = run();
  EXPECT_EQ(r.status, 0);
  const std::string message =
      "Could not open " + prog + "NEWS.LST, not posting articles from\nnewsgroup comp.a.\n";
  EXPECT_EQ(r.out, message + message);
  EXPECT_TRUE(list_dir(net).empty());
  EXPECT_TRUE(list_dir(spool).empty());
}

// A stop leaves the data file, its companions and the current article file
// in place, and nothing of the packet it was writing.
TEST_F(Tolvan, FatalStops) {
  struct StopCase {
    const char* what;
    std::string netdir;
    long long limit;
    std::string out;
    bool article_left;
  };
  const std::string article = "#! rnews\nSubject: s\nNewsgroups: comp.a\n\n" + std::string(3000, 'b') + "\n";
  const StopCase cases[] = {
      {"packet file cannot be opened", dir / "nonet/", -1,
       "Posting to subtype 5 (comp.a)\nCould not open LOCAL.NET in directory " + built(dir.path(), "NONET/") +
           " Exiting\n",
       true},
      {"article file cannot be written", net, 2048,
       "Could not write temporary file " + tmp + "TMP0.$$$. Exiting.\n", true},
  };
  for (const StopCase& c : cases) {
    ini("LOGFILE=N\r\nGATEWAY news.example " + c.netdir + " " + spool + " 1 12\r\n");
    write_file(spool + "D.DAT", article);
    write_file(spool + "D.XQT", "x");
    auto r = run({}, c.limit);
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(r.out, c.out) << c.what;
    EXPECT_EQ(list_dir(spool), (Strings{"D.DAT", "D.XQT"})) << c.what;
    EXPECT_EQ(list_dir(tmp), Strings{"TMP0.$$$"}) << c.what;
    EXPECT_TRUE(list_dir(net).empty()) << c.what;
    ::unlink((tmp + "TMP0.$$$").c_str());
  }
}

TEST_F(Tolvan, PacketThatDoesNotFitIsCutBack) {
  ini("LOGFILE=N\r\nGATEWAY news.example " + net + " " + spool + " 1 12\r\n");
  const std::string earlier(50000, 'E');
  write_file(net + "P1.NET", earlier);
  // The first article's packet fits under the limit; the second's does not.
  const std::string first_packet = post(1, 12, 3, 5, nul_ended("") + "\r\n\r\nsmall\r\n");
  write_file(spool + "D.DAT",
             "#! rnews\nNewsgroups: comp.a\n\nsmall\n#! rnews\n\n" + std::string(500, 'b') + "\n");
  write_file(spool + "D.CMD", "c");
  auto r = run({}, static_cast<long long>(earlier.size() + first_packet.size() + 100));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Posting to subtype 5 (comp.a)\nPosting to subtype 5 (comp.a)\nCould not write to " +
                       built(net, "") + "P1.NET, exiting.\n");
  EXPECT_EQ(undated_bytes(read_file(net + "P1.NET").substr(earlier.size())), first_packet);
  EXPECT_EQ(read_file(net + "P1.NET").size(), earlier.size() + first_packet.size());
  EXPECT_EQ(list_dir(spool), (Strings{"D.CMD", "D.DAT"}));
  EXPECT_EQ(list_dir(tmp), Strings{"TMP0.$$$"});
}

TEST_F(Tolvan, NoTemporaryNameAnywhere) {
  // Files cannot be made in /proc, even by root.
  struct stat st;
  if (::stat("/proc/self", &st) != 0) GTEST_SKIP() << "no /proc";
  write_file(prog + "CONFIG.DAT", config_record(dir / "missing/"));
  write_file(spool + "D.DAT", "#! rnews\n\nx\n");
  ini("LOGFILE=N\r\nGATEWAY news.example " + net + " " + spool + " 1 12\r\n");
  auto r = run({"TMP=" + dir.path() + "gone"}, -1, "/proc");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Could not open temporary file TMP0.$$$. Exiting.\n");
  EXPECT_EQ(list_dir(spool), Strings{"D.DAT"});
}

TEST_F(Tolvan, MissingConfiguration) {
  ::unlink((prog + "TAMB.INI").c_str());
  write_file(spool + "D.DAT", "#! rnews\n\nx\n");
  auto r = run();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Could not open " + prog + "TAMB.INI!\n");
  EXPECT_EQ(list_dir(spool), Strings{"D.DAT"});
}

TEST_F(Tolvan, AnyBatchGivesWholePackets) {
  ini("LOGFILE=Yes\r\nGATEWAY news.example " + net + " " + spool + " 1 12\r\n");
  const std::string pieces[] = {
      "#! rnews 10\n",
      "#! RNEWS\n",
      "#!rnews\n",
      "From: someone\n",
      "Subject:\n",
      "Date: x\r\n",
      "Newsgroups: comp.a, misc.b,alt.junk\n",
      "Newsgroups: , ,\n",
      "newsgroups: misc.bb,comp.a,misc\n",
      "\n",
      "\r\n",
      "  \n",
      std::string("a\0b\n", 4),
      "\x1a",
      std::string(300, 'L') + "\n",
      "text without end",
  };
  std::mt19937 rng(12345);
  for (int f = 0; f < 30; ++f) {
    std::string batch;
    const int parts = static_cast<int>(rng() % 60);
    for (int i = 0; i < parts; ++i) {
      if (rng() % 8 == 0) {
        std::string junk(rng() % 200, '\0');
        for (char& c : junk) c = static_cast<char>(rng() % 256);
        batch += junk;
      } else {
        batch += pieces[rng() % std::size(pieces)];
      }
    }
    write_file(spool + "R" + std::to_string(f) + ".DAT", batch);
  }
  auto r = run();
  EXPECT_EQ(r.status, 0);
  // What stays is what holds no news batch, and says so.
  for (const std::string& name : list_dir(spool)) {
    EXPECT_NE(r.out.find(built(spool, name) + " holds no news batch, kept.\n"), std::string::npos) << name;
  }
  EXPECT_TRUE(list_dir(tmp).empty());
  EXPECT_FALSE(list_dir(net).empty());
  for (const std::string& name : list_dir(net)) {
    auto packets = drell::split_packets(read_file(net + name));
    EXPECT_TRUE(packets.whole) << name;
    for (const auto& p : packets.packets) {
      EXPECT_TRUE(p.well_formed) << name;
      EXPECT_EQ(p.body.find('\0'), std::string::npos) << name;
    }
  }
}

TEST_F(Tolvan, ClosedStandardOutputDoesNotStopTheRun) {
  ini("LOGFILE=Yes\r\nGATEWAY news.example " + net + " " + spool + " 1 12\r\n");
  std::string batch;
  for (int i = 0; i < 400; ++i)
    batch += "#! rnews\nNewsgroups: comp.a\nSubject: " + std::to_string(i) + "\n\nbody\n";
  write_file(spool + "D.DAT", batch);
  test_support::RunOptions o{prog + "tolvan", "", {}, cwd, -1};
  o.stdout_closed = true;
  auto r = test_support::run_program(TOLVAN_BIN, o);
  EXPECT_EQ(r.status, 0);
  auto run = drell::split_packets(read_file(net + "P1.NET"));
  EXPECT_TRUE(run.whole);
  ASSERT_EQ(run.packets.size(), 400u);
  EXPECT_EQ(run.packets[399].subject, "399");
  EXPECT_TRUE(list_dir(spool).empty());
}

TEST_F(Tolvan, TornPacketIsCutAwayForeignBytesAreLeftAlone) {
  ini("LOGFILE=N\r\nGATEWAY news.example " + net + " " + spool + " 1 12\r\n");
  const std::string whole = post(1, 12, 3, 5, nul_ended("old") + "f\r\nd\r\n" + std::string(700, 'o'));
  const std::string foreign(3000, 'F');
  struct TailCase {
    std::string file;
    std::size_t kept;
    bool cut;
  };
  const TailCase cases[] = {
      {whole + whole.substr(0, 12), whole.size(), true},
      {whole + whole.substr(0, 24), whole.size(), true},
      {whole + whole.substr(0, 300), whole.size(), true},
      {whole + whole.substr(0, whole.size() - 1), whole.size(), true},
      {foreign, foreign.size(), false},
  };
  for (const TailCase& c : cases) {
    SCOPED_TRACE(c.file.size());
    write_file(net + "P1.NET", c.file);
    write_file(spool + "D.DAT", "#! rnews\nSubject: new\nNewsgroups: comp.a\n\nx\n#! rnews\n\ny\n");
    auto r = run();
    EXPECT_EQ(r.status, 0);
    // The network directory is healed before the spool is searched.
    EXPECT_EQ(r.out,
              (c.cut ? "Cut back a partial packet at the end of " + built(net, "") + "P1.NET.\n" : "") +
                  "Posting to subtype 5 (comp.a)\nPosting to subtype 5 (comp.a)\n");
    const std::string file = read_file(net + "P1.NET");
    EXPECT_EQ(file.substr(0, c.kept), c.file.substr(0, c.kept));
    const std::string texts = nul_ended("new") + "\r\n\r\n";
    EXPECT_EQ(undated_bytes(file.substr(c.kept)),
              post(1, 12, 3, 5, texts + "x\r\n") + post(1, 12, 3, 5, texts + "y\r\n"));
  }
}

// A torn packet file that this run never appends to is healed all the
// same: a killed run tore P96.NET, and the batch of the re-run only
// reaches P1.NET.  Every P<digits>.NET of the network directory is
// checked, in any letter case and in the byte order of the names, before
// the spool is searched; other names, directories and foreign bytes are
// left alone, a link is healed as its target.
TEST_F(Tolvan, EveryPacketFileIsHealedWhetherTheRunAppendsToItOrNot) {
  ini("LOGFILE=Yes\r\nGATEWAY news.example " + net + " " + spool + " 1 12\r\n");
  const std::string whole = post(1, 12, 3, 5, nul_ended("old") + "f\r\nd\r\n" + std::string(700, 'o'));
  const std::string torn = whole + whole.substr(0, 40);
  const std::string outside = dir / "elsewhere/P2.NET";
  const std::map<std::string, std::string> files = {
      {"P1.NET", whole}, {"P96.NET", torn},   {"P28.NET", whole + whole.substr(0, 3)},
      {"p7.net", torn},  {"P0005.NET", torn}, {"P5.NET", std::string(200, 'F')},  // a sysop's, not packets
      {"P3X.NET", torn}, {"XP1.NET", torn},   {"P.NET", torn},
      {"P1.NETX", torn}, {"P9.TXT", torn},    {".P6.NET", torn},
  };
  for (const auto& [name, bytes] : files) write_file(net + name, bytes);
  test_support::make_dirs(net + "P4.NET");
  write_file(outside, torn);
  ASSERT_EQ(::symlink(outside.c_str(), (net + "P8.NET").c_str()), 0);
  ASSERT_EQ(::symlink((dir / "missing").c_str(), (net + "P9.NET").c_str()), 0);
  write_file(spool + "D.DAT", "#! rnews\nNewsgroups: comp.a\n\nx\n");

  auto r = run();
  EXPECT_EQ(r.status, 0);
  const std::string cut = "Cut back a partial packet at the end of " + built(net, "");
  EXPECT_EQ(r.out, cut + "P0005.NET.\n" + cut + "P28.NET.\n" + cut + "P8.NET.\n" + cut + "P96.NET.\n" + cut +
                       "p7.net.\nReading 1 articles from " + built(spool, "D.DAT") +
                       "\nPosting to subtype 5 (comp.a)\n");
  for (const auto& [name, bytes] : files) {
    SCOPED_TRACE(name);
    const std::string now = read_file(net + name);
    if (name == "P1.NET") {
      EXPECT_EQ(now.substr(0, whole.size()), whole);
      EXPECT_EQ(undated_bytes(now.substr(whole.size())), post(1, 12, 3, 5, nul_ended("") + "\r\n\r\nx\r\n"));
    } else if (name == "P96.NET" || name == "p7.net" || name == "P0005.NET" || name == "P28.NET") {
      EXPECT_EQ(now, whole);
    } else {
      EXPECT_EQ(now, bytes);
    }
  }
  EXPECT_EQ(read_file(outside), whole);
  EXPECT_EQ(list_dir(net),
            (Strings{".P6.NET", "P.NET", "P0005.NET", "P1.NET", "P1.NETX", "P28.NET", "P3X.NET", "P4.NET",
                     "P5.NET", "P8.NET", "P9.NET", "P9.TXT", "P96.NET", "XP1.NET", "p7.net"}));

  // The next run finds nothing to heal, and prints nothing for it.
  r = run();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
}

// The check comes at the gateway's turn, whether or not it has batches,
// each gateway's network directory in turn; a skipped gateway is not
// checked.
TEST_F(Tolvan, EachGatewaysNetworkDirectoryIsHealedAtItsTurn) {
  const std::string net2 = dir / "net2/", net3 = dir / "net3/";
  ini("LOGFILE=Yes\r\nGATEWAY a.example " + net + " " + spool + " 1 12\r\nGATEWAY b.example " + net3 +
      "\r\nGATEWAY c.example " + net2 + " " + dir.path() + "nospool 1 12\r\n");
  const std::string whole = post(1, 12, 3, 5, nul_ended("old") + "f\r\nd\r\n");
  const std::string torn = whole + whole.substr(0, 30);
  write_file(net + "P2.NET", torn);
  write_file(net2 + "P1.NET", torn);
  write_file(net3 + "P1.NET", torn);
  write_file(spool + "D.DAT", "#! rnews\nNewsgroups: comp.a\n\nx\n");
  auto r = run();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "Cut back a partial packet at the end of " + built(net, "P2.NET") +
                       ".\nReading 1 articles from " + built(spool, "D.DAT") +
                       "\nPosting to subtype 5 (comp.a)\n"
                       "Gateway 2 has no network or spool directory, skipped.\n"
                       "Cut back a partial packet at the end of " +
                       built(net2, "P1.NET") + ".\n");
  EXPECT_EQ(read_file(net + "P2.NET"), whole);
  EXPECT_EQ(read_file(net2 + "P1.NET"), whole);
  EXPECT_EQ(read_file(net3 + "P1.NET"), torn);
}

// The short tails of a file this run does not append to: behind a whole
// packet 1 to 9 bytes are torn (fromuser judged once it stands whole);
// a file of nothing but such bytes stays.
TEST_F(Tolvan, ShortTailsAreHealedInEveryPacketFile) {
  ini("LOGFILE=N\r\nGATEWAY news.example " + net + " " + spool + " 1 12\r\n");
  const std::string whole = post(1, 12, 3, 5, nul_ended("old") + "f\r\nd\r\n");
  struct ShortCase {
    std::string file;
    bool cut;
  };
  std::vector<ShortCase> cases;
  for (std::size_t n = 1; n <= 9; ++n) cases.push_back({whole + whole.substr(0, n), true});
  cases.push_back({whole + std::string("\x01\0\x0c\0\x03\0\x01\0\x03", 9), false});  // fromuser 1
  cases.push_back({whole.substr(0, 9), false});
  cases.push_back({whole.substr(0, 1), false});
  for (const ShortCase& c : cases) {
    SCOPED_TRACE(c.file.size());
    write_file(net + "P96.NET", c.file);
    auto r = run();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, c.cut ? "Cut back a partial packet at the end of " + built(net, "P96.NET") + ".\n" : "");
    EXPECT_EQ(read_file(net + "P96.NET"), c.cut ? whole : c.file);
  }
}

// What cannot be checked is passed over without a word: a file this user
// may not write, a directory that cannot be listed.
TEST_F(Tolvan, WhatCannotBeOpenedOrListedIsPassedOver) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may write and list anything";
  if (::access(TOLVAN_BIN, X_OK) != 0) GTEST_SKIP() << "this user may not run " << TOLVAN_BIN;
  ini("LOGFILE=N\r\nGATEWAY news.example " + net + " " + spool + " 1 12\r\n");
  const std::string whole = post(1, 12, 3, 5, nul_ended("old") + "f\r\nd\r\n");
  const std::string torn = whole + whole.substr(0, 30);
  write_file(net + "P96.NET", torn);
  ASSERT_EQ(::chmod((net + "P96.NET").c_str(), 0444), 0);
  auto r = run();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(read_file(net + "P96.NET"), torn);
  ASSERT_EQ(::chmod((net + "P96.NET").c_str(), 0644), 0);
  ASSERT_EQ(::chmod(net.c_str(), 0300), 0);
  r = run();
  ASSERT_EQ(::chmod(net.c_str(), 0755), 0);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(read_file(net + "P96.NET"), torn);
}

TEST_F(Tolvan, OnlyOneRunAtATime) {
  write_file(spool + "D.DAT", "#! rnews\nNewsgroups: comp.a\n\nx\n");
  const auto before_files = list_dir(prog);
  {
    // Another run holds the program directory.
    int fd = ::open(prog.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    auto r = run();
    ::close(fd);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Another news import is running, exiting.\n");
    EXPECT_EQ(list_dir(spool), Strings{"D.DAT"});
    EXPECT_TRUE(list_dir(net).empty());
  }
  auto r = run();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "Reading 1 articles from " + built(spool, "D.DAT") + "\nPosting to subtype 5 (comp.a)\n");
  EXPECT_EQ(list_dir(prog), before_files);  // no lock file left behind
}

// The check takes the file's lock, as an append does: a packet that a
// live writer is still appending under its lock is never taken for a torn
// one.  (Were the lock not taken, the run would meet the half-written
// packet at once and cut it.)
TEST_F(Tolvan, APacketBeingWrittenUnderTheLockIsNotCut) {
  ini("LOGFILE=N\r\nGATEWAY news.example " + net + " " + spool + " 1 12\r\n");
  const std::string whole = post(1, 12, 3, 5, nul_ended("old") + "f\r\nd\r\n" + std::string(500, 'o'));
  // Not inherited by the run, which would hold the lock itself then.
  const int fd = ::open((net + "P96.NET").c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  ASSERT_EQ(::write(fd, whole.data(), whole.size()), static_cast<ssize_t>(whole.size()));
  ASSERT_EQ(::write(fd, whole.data(), 100), 100);  // the writer is in the middle of its next packet
  test_support::RunResult r;
  std::thread news([&] { r = run(); });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the run waits for the lock meanwhile
  const ssize_t rest = static_cast<ssize_t>(whole.size() - 100);
  EXPECT_EQ(::write(fd, whole.data() + 100, static_cast<std::size_t>(rest)), rest);
  ::close(fd);
  news.join();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(read_file(net + "P96.NET"), whole + whole);
}

TEST_F(Tolvan, TwoRunsAtOncePostEachArticleOnce) {
  ini("LOGFILE=N\r\nGATEWAY news.example " + net + " " + spool + " 1 12\r\n");
  constexpr int kBatches = 4, kArticles = 300;
  for (int b = 0; b < kBatches; ++b) {
    std::string batch;
    for (int i = 0; i < kArticles; ++i) {
      batch += "#! rnews\nNewsgroups: comp.a\nSubject: " + std::to_string(b) + "-" + std::to_string(i) +
               "\n\n" + std::string(200, 'b') + "\n";
    }
    write_file(spool + "D" + std::to_string(b) + ".DAT", batch);
  }
  test_support::RunResult results[2];
  std::thread other([&] { results[1] = run(); });
  results[0] = run();
  other.join();
  for (const auto& r : results) EXPECT_EQ(r.status, 0) << r.out.substr(0, 200);
  std::map<std::string, int> posted;
  for (const std::string& name : list_dir(net)) {
    auto packets = drell::split_packets(read_file(net + name));
    EXPECT_TRUE(packets.whole) << name;
    for (const auto& p : packets.packets) ++posted[p.subject];
  }
  EXPECT_EQ(posted.size(), static_cast<std::size_t>(kBatches * kArticles));
  for (const auto& [subject, times] : posted) EXPECT_EQ(times, 1) << subject;
  EXPECT_TRUE(list_dir(spool).empty());
}

TEST_F(Tolvan, GatewayWithoutItsDirectoriesIsSkipped) {
  // Without this, the current directory (the home directory under cron)
  // would be swept for batches and written to.
  write_file(cwd + "HOME.DAT", "#! rnews\nNewsgroups: comp.a\n\nnot news\n");
  write_file(spool + "D.DAT", "#! rnews\nNewsgroups: comp.a\n\nx\n");
  write_file(prog + "TAMB.INI", "[DRELL]\r\nLOGFILE=N\r\nGATEWAY short " + net +
                                    "\r\nGATEWAY\r\nGATEWAY cut " + net + std::string(1, '\0') + " " + spool +
                                    " 1 12\r\nGATEWAY news.example " + net + " " + spool + " 1 12\r\n");
  auto r = run();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "Gateway 1 has no network or spool directory, skipped.\n"
            "Gateway 2 has no network or spool directory, skipped.\n"
            "Gateway 3 has no network or spool directory, skipped.\n"
            "Posting to subtype 5 (comp.a)\n");
  EXPECT_EQ(list_dir(cwd), Strings{"HOME.DAT"});
  EXPECT_EQ(drell::split_packets(read_file(net + "P1.NET")).packets.size(), 1u);
}

TEST_F(Tolvan, DataFileThatIsNoNewsBatchIsKept) {
  ini("LOGFILE=N\r\nGATEWAY news.example " + net + " " + spool + " 1 12\r\n");
  const std::string compressed("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03\xcb\x48\xcd\xc9\xc9\x07\x00", 17);
  write_file(spool + "C.DAT", compressed);
  write_file(spool + "C.XQT", "x");
  write_file(spool + "C.CMD", "c");
  // No "#! rnews" line, but a body that was posted: read, so deleted.
  write_file(spool + "P.DAT", "Newsgroups: comp.a\n\nposted\n");
  auto r = run();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, built(spool, "C.DAT") + " holds no news batch, kept.\nPosting to subtype 5 (comp.a)\n");
  EXPECT_EQ(list_dir(spool), (Strings{"C.CMD", "C.DAT", "C.XQT"}));
  EXPECT_EQ(read_file(spool + "C.DAT"), compressed);
}

// Reading a file linked to this memory of the process fails with EIO (its
// first page is never mapped), as a failing disk would, even for root.
bool link_to_unreadable(const std::string& name) {
  char probe;
  int fd = ::open("/proc/self/mem", O_RDONLY);
  if (fd < 0) return false;
  bool fails = ::read(fd, &probe, 1) < 0;
  ::close(fd);
  ::unlink(name.c_str());
  return fails && ::symlink("/proc/self/mem", name.c_str()) == 0;
}

TEST_F(Tolvan, ReadErrorInTheConfigurationStops) {
  write_file(spool + "D.DAT", "#! rnews\n\nx\n");
  for (const char* file : {"CONFIG.DAT", "TAMB.INI"}) {
    SCOPED_TRACE(file);
    ::unlink((prog + "CONFIG.DAT").c_str());
    SetUp();
    if (!link_to_unreadable(prog + file)) GTEST_SKIP() << "no /proc/self/mem";
    auto r = run();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Could not read " + prog + file + ", exiting.\n");
    EXPECT_EQ(list_dir(spool), Strings{"D.DAT"});
  }
}

// Opens the FIFO `name` for writing once a reader has it open, within ten
// seconds; -1 when no reader came.
int open_fifo_writer(const std::string& name) {
  for (int i = 0; i < 1000; ++i) {
    int fd = ::open(name.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) return fd;
    ::usleep(10000);
  }
  return -1;
}

TEST_F(Tolvan, PacketFileCollectedWhileABatchIsReadIsDone) {
  // NEWS.LST is a FIFO, so the test knows when an article is looked up: the
  // packets of the articles before it are in P1.NET by then.  The BBS
  // collects P1.NET before the second article, and again before the third
  // (which posts nothing), so the batch ends with no P1.NET at all.
  ini("LOGFILE=N\r\nGATEWAY news.example " + net + " " + spool + " 1 12\r\n");
  ::unlink((prog + "NEWS.LST").c_str());
  ASSERT_EQ(::mkfifo((prog + "NEWS.LST").c_str(), 0600), 0);
  write_file(spool + "D.DAT",
             "#! rnews\nNewsgroups: comp.a\nSubject: one\n\nx\n#! rnews\nSubject: two\n\ny\n"
             "#! rnews\nNewsgroups: alt.none\nSubject: three\n\nz\n");
  int collected = 0;
  std::atomic<bool> done = false;
  std::thread bbs([&] {
    const std::string map = "5 comp.a\r\nNONE alt.none\r\n";
    for (int lookup = 0; lookup < 3; ++lookup) {
      int fd = open_fifo_writer(prog + "NEWS.LST");
      if (fd < 0) break;
      const std::string to = dir / ("collected" + std::to_string(lookup));
      if (lookup > 0 && ::rename((net + "P1.NET").c_str(), to.c_str()) == 0) ++collected;
      (void)!::write(fd, map.data(), map.size());
      ::close(fd);
      // Once the article's packet file is there, its lookup is over; the
      // next reader of the FIFO is the next article's.
      for (int i = 0; i < 1000 && lookup < 2 && !file_exists(net + "P1.NET"); ++i) ::usleep(10000);
    }
    // Any further reader gets an empty map rather than waiting for ever.
    while (!done) {
      int fd = ::open((prog + "NEWS.LST").c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) ::close(fd);
      ::usleep(10000);
    }
  });
  auto r = run();
  done = true;
  bbs.join();
  EXPECT_EQ(collected, 2);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "Posting to subtype 5 (comp.a)\nPosting to subtype 5 (comp.a)\n");
  EXPECT_EQ(drell::split_packets(read_file(dir / "collected1")).packets.at(0).subject, "one");
  EXPECT_EQ(drell::split_packets(read_file(dir / "collected2")).packets.at(0).subject, "two");
  EXPECT_FALSE(file_exists(net + "P1.NET"));
  EXPECT_TRUE(list_dir(spool).empty());  // the batch is done, not posted again next time
}

}  // namespace
