// The news importer's command line: --help and --version print and touch
// nothing; any other argument is not read, and the run is the usual one.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/test_support.h"

namespace {

using test_support::list_dir;
using test_support::read_file;
using test_support::write_file;
using Strings = std::vector<std::string>;

// Runs the importer for real on a small directory tree and judges it by exit status, output and
// what the spool, net and cwd directories hold afterwards. SetUp writes the configuration and
// queues one batch, then run starts the program. A batch still in the spool shows that nothing was
// imported; an empty spool with a P1.NET in net shows a usual run.
class TolvanOptions : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const auto& d : {spool, net, cwd}) test_support::make_dirs(d);
    write_file(prog + "TAMB.INI",
               "[DRELL]\r\nLOGFILE=No\r\nGATEWAY news.example " + net + " " + spool + " 1 12\r\n");
    write_file(prog + "NEWS.LST", "GEN misc.b\r\n");
    write_file(spool + "D1.DAT", "#! rnews 30\nNewsgroups: misc.b\nSubject: s\n\nbody\n");
    write_file(spool + "D1.XQT", "x");
  }

  test_support::RunResult run(const Strings& args) {
    test_support::RunOptions o;
    // Only argv0 carries prog to the program, whose output names files there, so it must point
    // into the directory that holds TAMB.INI.
    o.argv0 = prog + "tolvan";
    o.env = {"TMP=" + cwd};
    o.cwd = cwd;
    o.args = args;
    return test_support::run_program(TOLVAN_BIN, o);
  }

  // Must stay first: members initialise in declaration order, and the paths below are built from
  // it.
  test_support::TempDir dir;
  std::string prog = dir / "bbs/";
  std::string spool = dir / "spool/";
  std::string net = dir / "net/";
  std::string cwd = dir / "cwd/";
};

TEST_F(TolvanOptions, InfoOptionsTouchNothing) {
  const struct {
    Strings args;
    std::string starts;
  } cases[] = {
      {{"--help"}, "usage: tolvan\n"},
      {{"--version"}, "tolvan (DRELL) "},
      {{"--help", "--version"}, "usage: tolvan\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front());
    auto r = run(c.args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.substr(0, c.starts.size()), c.starts);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(list_dir(spool), (Strings{"D1.DAT", "D1.XQT"}));
    EXPECT_TRUE(list_dir(net).empty());
    EXPECT_TRUE(list_dir(cwd).empty());
  }
  EXPECT_EQ(run({"--version"}).out.find('\n'), run({"--version"}).out.size() - 1);  // one line
}

TEST_F(TolvanOptions, OtherArgumentsAreNotRead) {
  for (const Strings& args : {Strings{"-h"}, Strings{"--verbose", "x"}, Strings{"help"}}) {
    SCOPED_TRACE(args.front());
    // The pass before emptied the spool, so the batch has to be queued again.
    SetUp();
    auto r = run(args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Could not open " + prog + "CONFIG.DAT, using " + prog +
                         " as temporary directory\n"
                         "Posting to subtype GEN (misc.b)\n");
    EXPECT_TRUE(list_dir(spool).empty());
    EXPECT_EQ(list_dir(net), Strings{"P1.NET"});
    // SetUp does not clear net; a packet left here would hide whether the next pass wrote its own.
    std::filesystem::remove(net + "P1.NET");
  }
}

}  // namespace
