// The drop program run for real: a batch on standard input, a BBS
// directory with TAMB.INI, and what it leaves in the spool compared byte
// for byte.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <thread>

#include "platform/ascii.h"
#include "platform/clock.h"
#include "tests/newsdrop/drop_e2e.h"
#include "tests/support/test_support.h"
#include "tests/tolvan/tolvan_test_util.h"

namespace {

using namespace newsdrop_test;

// Runs the built drop program in a temporary directory tree and compares its exit status, its
// output and the files it leaves. The fixture writes a TAMB.INI with two gateways, each with a
// spool directory of its own; run() starts the program on a given input, and expect_failed()
// checks that a refused batch left no file behind. The cases go from the accepted input forms
// through damaged input, bad configuration and full or closed spools to drops running in parallel.
// The last one hands the spool to the Tolvan program and checks what it posts.
const std::string kBatch =
    "#! rnews 58\n"
    "From: ann@far\nNewsgroups: comp.a\nSubject: One\n\nfirst body\n"
    "#! rnews 41\n"
    "From: bob@hub\nNewsgroups: misc.b\n\nsecond\n";
// Without a "#! rnews" line of its own, this article is expected back wrapped by framed().
const std::string kArticle = "Path: hub!ann\nFrom: ann@far\nNewsgroups: comp.a\n\nbare body\n";

class Newsdrop : public ::testing::Test {
 protected:
  // The first gateway is the default and the second has to be asked for by its domain, which is
  // spelled in mixed case here to show that letter case does not count.
  void SetUp() override {
    for (const auto& d : {spool, spool2, cwd}) test_support::make_dirs(d);
    write_file(prog + "TAMB.INI", "[TAMB]\r\n[DRELL]\r\nGATEWAY news.example " + net + " " + spool +
                                      " 1 12\r\nGATEWAY Other.Example " + net + " " + spool2 + " 1 13\r\n");
  }

  // With no `argv0` the program is started under a path outside the BBS directory and is told that
  // directory with --bbs. A test that gives its own `argv0` gets no such option, and so shows how
  // the program finds the directory by itself.
  test_support::RunResult run(const std::string& input, Strings args = {}, long long limit = -1,
                              const std::string& argv0 = "") {
    test_support::RunOptions o;
    o.argv0 = argv0.empty() ? dir / "elsewhere/rnews" : argv0;
    o.input = input;
    o.cwd = cwd;
    o.file_size_limit = limit;
    o.args = std::move(args);
    o.timeout_seconds = 60;
    if (o.argv0 == dir / "elsewhere/rnews") o.args.insert(o.args.begin(), {"--bbs", prog});
    return test_support::run_program(NEWSDROP_BIN, o);
  }

  // Both spools and the working directory must be empty, temporary files included, so a test that
  // has spooled something has to remove it before it calls this.
  void expect_failed(const test_support::RunResult& r, const std::string& message) const {
    EXPECT_EQ(r.status, 75);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "newsdrop: " + message + "\n");
    EXPECT_TRUE(list_dir(spool).empty()) << ::testing::PrintToString(list_dir(spool));
    EXPECT_TRUE(list_dir(spool2).empty());
    EXPECT_TRUE(list_dir(cwd).empty());
  }

  // Declared first because the paths below are built from it. GoogleTest makes a new fixture for
  // each test, so no test sees another's spool.
  test_support::TempDir dir;
  std::string prog = dir / "bbs/";
  std::string spool = dir / "spool/";
  std::string spool2 = dir / "spool2/";
  std::string net = dir / "net/";
  std::string cwd = dir / "cwd/";
};

struct FormCase {
  const char* name;
  std::string input;
  std::string spooled;
};

TEST_F(Newsdrop, EveryFormIsSpooledAsAPlainBatch) {
  // The two zunbatch cases show that the data, not the word on the first line, decides how a batch
  // is unpacked. In the CR LF case the count of 14 includes the carriage returns: 9 + 2 + 3 bytes.
  const FormCase cases[] = {
      {"plain batch", kBatch, kBatch},
      {"bare article", kArticle, framed(kArticle)},
      {"cunbatch", "#! cunbatch\n" + packed(kBatch, Packing::kCompress), kBatch},
      {"gunbatch", "#! gunbatch\n" + packed(kBatch, Packing::kGzip), kBatch},
      {"zunbatch", "#! zunbatch\n" + packed(kBatch, Packing::kGzip), kBatch},
      {"zunbatch of compress data", "#! zunbatch\n" + packed(kBatch, Packing::kCompress), kBatch},
      {"bunbatch", "#! bunbatch\n" + packed(kBatch, Packing::kBzip2), kBatch},
      {"bare compress", packed(kBatch, Packing::kCompress), kBatch},
      {"bare gzip", packed(kBatch, Packing::kGzip), kBatch},
      {"bare bzip2", packed(kBatch, Packing::kBzip2), kBatch},
      {"gzip of a bare article", packed(kArticle, Packing::kGzip), framed(kArticle)},
      {"CR LF lines kept", "#! rnews 14\r\nFrom: a\r\n\r\nb\r\n", "#! rnews 14\r\nFrom: a\r\n\r\nb\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = run(c.input);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(spooled(spool), c.spooled);
    // The next form must start with an empty spool, or this file could be taken for its result.
    for (const auto& n : list_dir(spool)) ::unlink((spool + n).c_str());
  }
}

TEST_F(Newsdrop, ALargeBatchStreamsThroughWhole) {
  std::string big;
  // Body lengths run from 0 to 199 and start again, so the article boundaries fall at shifting
  // places in the stream.
  for (int i = 0; big.size() < 3'000'000; ++i) {
    const std::string article =
        "Newsgroups: comp.a\nSubject: " + std::to_string(i) + "\n\n" + std::string(i % 200, 'x') + "\n";
    big += framed(article);
  }
  auto r = run("#! gunbatch\n" + packed(big, Packing::kGzip));
  EXPECT_EQ(r.status, 0) << r.err;
  // A plain truth check, so that a mismatch does not print megabytes of text.
  EXPECT_TRUE(spooled(spool) == big);
}

TEST_F(Newsdrop, EmptyInputSpoolsNothing) {
  auto r = run("");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(list_dir(spool).empty());
  // A valid gzip stream that holds nothing counts as empty input, not as a damaged batch.
  r = run(packed("", Packing::kGzip));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(list_dir(spool).empty());
}

TEST_F(Newsdrop, DamagedInputFailsAndLeavesNothing) {
  // A gzip trailer has 8 bytes, so the cut of 12 below also takes the last 4 bytes before it.
  const std::string gz = packed(kBatch + kBatch, Packing::kGzip);
  const std::string bz = packed(kBatch + kBatch, Packing::kBzip2);
  const std::pair<std::string, std::string> cases[] = {
      {"#! gunbatch\n" + gz.substr(0, gz.size() - 12),
       "Could not unpack standard input: truncated gzip input."},
      {gz.substr(0, gz.size() / 2), "Could not unpack standard input: truncated gzip input."},
      {"#! bunbatch\n" + bz.substr(0, bz.size() - 20),
       "Could not unpack standard input: truncated bzip2 input."},
      {"#! cunbatch\n" + kBatch, "Could not unpack standard input: not compress, gzip or bzip2 data."},
      {"#! gunbatch\n", "Could not unpack standard input: not compress, gzip or bzip2 data."},
      {"#! xunbatch\n" + kBatch, "Unknown batch type \"#! xunbatch\" on standard input."},
      {packed("#! xunbatch\n" + kBatch, Packing::kGzip),
       "Unknown batch type \"#! xunbatch\" in the unpacked batch."},
      {packed("#! cunbatch\n" + packed(kBatch, Packing::kCompress), Packing::kGzip),
       "Could not unpack standard input: compressed twice."},
      // One layer of compression only: the library would undo them all.
      {packed(packed(kBatch, Packing::kGzip), Packing::kBzip2),
       "Could not unpack standard input: compressed twice."},
  };
  for (const auto& [input, message] : cases) {
    SCOPED_TRACE(message);
    expect_failed(run(input), message);
  }
}

TEST_F(Newsdrop, GatewayByDomainElseTheFirst) {
  auto r = run(kBatch, {"--gateway", "other.example"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(spooled(spool2), kBatch);
  EXPECT_TRUE(list_dir(spool).empty());
  r = run(kBatch);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(spooled(spool), kBatch);
  // expect_failed() wants both spools empty, and the two runs above have each left a file.
  for (const auto& d : {spool, spool2}) {
    for (const auto& n : list_dir(d)) ::unlink((d + n).c_str());
  }
  // Only a whole domain names a gateway; a prefix would silently pick one.
  expect_failed(run(kArticle, {"--gateway=other"}), "No GATEWAY line for other in " + prog + "TAMB.INI.");
}

TEST_F(Newsdrop, TheBbsDirectoryIsTheProgramsOwnWithoutTheOption) {
  // No --bbs here: TAMB.INI is found beside the path the program was started under.
  auto r = run(kBatch, {}, -1, prog + "rnews");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(spooled(spool), kBatch);
  std::string bare = prog;
  bare.pop_back();  // no separator at the end of the option
  r = run(kBatch, {"--bbs", bare, "--gateway", "OTHER.EXAMPLE"}, -1, dir / "bin/newsdrop");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(spooled(spool2), kBatch);
}

TEST_F(Newsdrop, ConfigurationFailures) {
  // The slash binds tighter than the plus, so `dir / "..."` appends the whole literal to the
  // directory, the rest of the message included. The GATEWAY line with "gone/" below is built the
  // same way.
  expect_failed(run(kBatch, {}, -1, dir / "nowhere/rnews"),
                "Could not open " + dir / "nowhere/TAMB.INI, exiting.");
  write_file(prog + "TAMB.INI", "[DRELL]\r\nLOGFILE=Yes\r\n");
  expect_failed(run(kBatch), "No GATEWAY line in the [DRELL] section of " + prog + "TAMB.INI.");
  write_file(prog + "TAMB.INI", "[DRELL]\r\nGATEWAY news.example " + net + "\r\n");
  expect_failed(run(kBatch), "Gateway 1 has no spool directory.");
  write_file(prog + "TAMB.INI", "[DRELL]\r\nGATEWAY news.example " + net + " " + dir / "gone/ 1 12\r\n");
  // The message gives the directory in capitals, whatever its spelling in TAMB.INI.
  expect_failed(run(kBatch), "Could not create a file in " + ascii::to_upper(dir / "gone/") +
                                 ": No such file or directory.");
  // TAMB.INI still names the missing spool here, yet the complaint is about the option: bad
  // arguments are reported before the spool is tried.
  expect_failed(run(kBatch, {"--gateway", "a", "--gateway", "b"}), "Option --gateway given twice.");
  expect_failed(run(kBatch, {"comp.a"}), "Unexpected argument comp.a, see --help.");
}

TEST_F(Newsdrop, AFullSpoolFailsAndLeavesNothing) {
  std::string big(200'000, 'x');
  // The count is 200001 because the empty line before the body belongs to the article. The file
  // size limit of 100,000 bytes makes a write fail midway.
  auto r = run("#! rnews 200001\n\n" + big, {}, 100'000);
  EXPECT_EQ(r.status, 75);
  // Only the start is compared, as the rest of the temporary file's name is not fixed; the next
  // check makes sure that the message is a single line.
  EXPECT_EQ(r.err.rfind("newsdrop: Could not write " + spool + ".newsdrop-", 0), 0u) << r.err;
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1);
  EXPECT_TRUE(list_dir(spool).empty());
  // A bare article goes through a temporary file of its own first.
  r = run(packed("From: a\n\n" + big, Packing::kGzip), {}, 100'000);
  EXPECT_EQ(r.status, 75);
  EXPECT_TRUE(list_dir(spool).empty());
}

TEST_F(Newsdrop, ASpoolThatTakesNoFileFailsAndLeavesNothing) {
  std::string where;
  if (::geteuid() != 0) {
    ::chmod(spool.c_str(), 0555);
    where = spool;
  } else {
    // Permissions do not hold for root; /proc takes no new file from anyone.
    struct stat st;
    if (::stat("/proc/self", &st) != 0) GTEST_SKIP() << "running as root without /proc";
    where = "/proc/";
  }
  write_file(prog + "TAMB.INI", "[DRELL]\r\nGATEWAY news.example " + net + " " + where + " 1 12\r\n");
  auto r = run(kBatch);
  EXPECT_EQ(r.status, 75);
  // The reason after the colon is left open, since it may differ between a read-only directory and
  // /proc.
  EXPECT_EQ(r.err.rfind("newsdrop: Could not create a file in " + ascii::to_upper(where) + ": ", 0), 0u)
      << r.err;
  EXPECT_TRUE(list_dir(spool).empty());
}

TEST_F(Newsdrop, DropsAtOnceNeverCollide) {
  constexpr int kDrops = 8;
  std::vector<std::thread> threads;
  // Sized beforehand, so each thread writes to its own element and needs no lock.
  std::vector<test_support::RunResult> results(kDrops);
  for (int i = 0; i < kDrops; ++i) {
    // `i` is captured by value because the loop goes on changing it. The count of 3 covers the
    // empty line, one digit and its line end, so kDrops must not go above 10.
    threads.emplace_back([&, i] { results[i] = run("#! rnews 3\n\n" + std::to_string(i) + "\n"); });
  }
  for (auto& t : threads) t.join();
  std::set<std::string> bodies;
  for (const auto& r : results) EXPECT_EQ(r.status, 0) << r.err;
  const auto names = list_dir(spool);
  // Eight files, and below each of the eight bodies found among them, prove that no drop replaced
  // another's file.
  EXPECT_EQ(names.size(), static_cast<std::size_t>(kDrops));
  for (const auto& n : names) bodies.insert(read_file(spool + n));
  for (int i = 0; i < kDrops; ++i)
    EXPECT_EQ(bodies.count("#! rnews 3\n\n" + std::to_string(i) + "\n"), 1u) << i;
}

TEST_F(Newsdrop, HelpAndVersion) {
  // Started without run(), so neither option needs a BBS directory or any input.
  test_support::RunOptions o;
  o.args = {"--version"};
  auto r = test_support::run_program(NEWSDROP_BIN, o);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("newsdrop (DRELL) ", 0), 0u);
  o.args = {"--help"};
  r = test_support::run_program(NEWSDROP_BIN, o);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("Usage: newsdrop [--bbs DIR] [--gateway DOMAIN] [--min-free SIZE]\n", 0), 0u);
  EXPECT_NE(r.out.find("  --min-free SIZE    the free space to leave on the spool's file system,\n"),
            std::string::npos);
}

TEST_F(Newsdrop, TolvanPostsWhatWasDropped) {
  write_file(prog + "NEWS.LST", "5 comp.a\r\nGEN misc.b\r\n");
  write_file(prog + "CONFIG.DAT", std::string(5660, '\0'));
  // SetUp() does not make this directory: the drop only reads its name from TAMB.INI, but Tolvan
  // writes P1.NET there.
  test_support::make_dirs(net);
  // Taken before the first drop and again after the last import, so the two readings enclose any
  // time that Tolvan can have written into its posts.
  const auto before = dos::now();
  ASSERT_EQ(run("#! gunbatch\n" + packed(kBatch, Packing::kGzip)).status, 0);
  auto r = test_support::run_program(TOLVAN_BIN, {prog + "tolvan", "", {}, cwd});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "Posting to subtype 5 (comp.a)\nPosting to subtype GEN (misc.b)\n");
  ASSERT_EQ(run(packed(kArticle, Packing::kBzip2)).status, 0);
  r = test_support::run_program(TOLVAN_BIN, {prog + "tolvan", "", {}, cwd});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "Posting to subtype 5 (comp.a)\n");
  const auto after = dos::now();
  // Adds the closing NUL explicitly, since one written inside a literal would be lost in the
  // conversion to std::string.
  const auto nul = [](const std::string& s) { return s + std::string(1, '\0'); };
  using tolvan_test::post;
  // Both imports end up in the one file: two posts from the gzip batch, then the bare article from
  // the second run, with an empty subject because it has no Subject line.
  EXPECT_EQ(test_support::undated(read_file(net + "P1.NET"), before, after),
            post(1, 12, 3, 5, nul("One") + "ann@far\r\n\r\nfirst body\r\n") +
                post(1, 12, 26, 0, nul("GEN") + nul("One") + "bob@hub\r\n\r\nsecond\r\n") +
                post(1, 12, 3, 5, nul("") + "ann@far\r\n\r\nbare body\r\n"));
  // Tolvan takes away the batches it has posted; otherwise its second run would have posted the
  // first batch again.
  EXPECT_TRUE(list_dir(spool).empty());
}

}  // namespace
