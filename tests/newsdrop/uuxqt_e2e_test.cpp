// A real Taylor UUCP, privately configured under a temporary directory,
// carries batches to the drop program: uux queues them for the local
// system's rnews, uuxqt runs the drop program as rnews, and tolvan posts
// what it spooled.  Skipped where UUCP is not installed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "platform/clock.h"
#include "tests/newsdrop/drop_e2e.h"
#include "tests/support/test_support.h"
#include "tests/tolvan/tolvan_test_util.h"

namespace {

using namespace newsdrop_test;

// Sends batches through real uux and uuxqt to the drop program, then has tolvan turn the spooled
// files into packets. The fixture builds a private UUCP site and BBS directory in a temporary
// tree, and skips where the installed UUCP does not read that configuration. A test queues its
// batches, lets uuxqt execute them, and judges the result by the X. files still queued and by the
// drop's spool. Where batches were accepted, tolvan runs last and must empty the spool into
// P1.NET.
constexpr int kWait = 60;  // seconds that any one UUCP program may take
const Strings kEnv = {"PATH=/usr/bin:/bin:/usr/sbin:/sbin", "LC_ALL=C"};

// Takes the first executable in the order of this list, which reaches beyond the PATH in kEnv. An
// empty result makes SetUp() skip the test.
std::string find_program(const std::string& name) {
  for (const char* dir :
       {"/usr/bin/", "/usr/sbin/", "/usr/lib/uucp/", "/usr/local/bin/", "/usr/local/sbin/"}) {
    const std::string path = dir + name;
    if (::access(path.c_str(), X_OK) == 0) return path;
  }
  return "";
}

// Every file under `dir` whose name begins with `prefix`, at any depth.
Strings files_under(const std::string& dir, const std::string& prefix) {
  Strings found;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (it->is_regular_file(ec) && name.rfind(prefix, 0) == 0) found.push_back(it->path().string());
  }
  return found;
}

// One article per batch, every header of its own, so that the packets do
// not depend on the order in which the batches are posted.
std::string batch(const std::string& tag) {
  const std::string article =
      "From: " + tag + "@far\nNewsgroups: comp.a\nSubject: " + tag + "\nDate: Mon\n\nbody of " + tag + "\n";
  return framed(article);
}

// The packet expected for batch(tag). The NUL after the subject is added as a std::string of
// length 1, because a plain literal would end there when converted.
std::string post_of(const std::string& tag) {
  return tolvan_test::post(1, 12, 3, 5,
                           tag + std::string(1, '\0') + tag + "@far\r\nMon\r\nbody of " + tag + "\r\n");
}

class Uuxqt : public ::testing::Test {
 protected:
  void SetUp() override {
    uux = find_program("uux");
    uuxqt = find_program("uuxqt");
    uuname = find_program("uuname");
    if (uux.empty() || uuxqt.empty() || uuname.empty())
      GTEST_SKIP() << "Taylor UUCP (uux, uuxqt, uuname) is not installed";

    for (const auto& d : {uucp + "spool", uucp + "pub", uucp + "lock", uucp + "bin", root / "bin", prog,
                          spool, net, tmp, cwd}) {
      test_support::make_dirs(d);
    }
    write_file(config,
               "nodename drelltest\n"
               "spool " +
                   uucp +
                   "spool\n"
                   "pubdir " +
                   uucp +
                   "pub\n"
                   "lockdir " +
                   uucp +
                   "lock\n"
                   "logfile " +
                   uucp +
                   "Log\n"
                   "statfile " +
                   uucp +
                   "Stats\n"
                   "debugfile " +
                   uucp +
                   "Debug\n"
                   "sysfile " +
                   uucp + "sys\n");
    // The one system defined is the local one, under the name given as nodename, and may run only
    // rnews. The command path is the tree's own bin, so that an rnews installed on the machine is
    // not picked up instead.
    write_file(uucp + "sys", "system drelltest\ncommands rnews\ncommand-path " + uucp + "bin\n");
    // The drop program is copied into the tree, which UUCP's own user can
    // reach wherever the build lies, and started as rnews by a wrapper.
    std::filesystem::copy_file(NEWSDROP_BIN, root / "bin/newsdrop");
    write_file(uucp + "bin/rnews",
               "#!/bin/sh\nexec " + root / "bin/newsdrop" + " --bbs " + prog + " --gateway news.example\n");
    write_file(prog + "TAMB.INI", "[DRELL]\r\nGATEWAY news.example " + net + " " + spool + " 1 12\r\n");
    write_file(prog + "NEWS.LST", "5 comp.a\r\n");
    // The path goes in at offset 367 and the padding shrinks by its length, which keeps the file
    // at 5660 bytes: a path of 30 characters is followed by 5263 NULs.
    write_file(prog + "CONFIG.DAT",
               std::string(367, '\0') + tmp + std::string(5660 - 367 - tmp.size(), '\0'));
    // uuxqt runs its commands as the uucp user when started by root.
    std::error_code ec;
    // The walk has to follow the last file written, since it also makes the wrapper executable. It
    // does not visit the root itself, which therefore gets its mode separately.
    for (auto it = std::filesystem::recursive_directory_iterator(root.path(), ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      ::chmod(it->path().c_str(), it->is_directory(ec) ? 0777 : 0755);
    }
    ::chmod(root.path().c_str(), 0777);

    // uuname -l prints the local system's name, so drelltest shows that the private configuration
    // was read. A UUCP that ignored -I would have the tests queue into the machine's own spool.
    auto r = run(uuname, {"-I", config, "-l"});
    if (r.status != 0 || r.out != "drelltest\n") {
      GTEST_SKIP() << "uuname does not honour -I here: status " << r.status << ", " << r.out << r.err;
    }
  }

  test_support::RunResult run(const std::string& program, Strings args, const std::string& input = "") {
    test_support::RunOptions o;
    o.input = input;
    o.env = kEnv;
    o.cwd = cwd;
    o.args = std::move(args);
    o.timeout_seconds = kWait;
    auto r = test_support::run_program(program, o);
    EXPECT_FALSE(r.timed_out) << program << " did not end within " << kWait << " s";
    return r;
  }

  // Gives the data to uux as standard input for a later rnews. With -r the request waits in the
  // queue until execute(), so a test can count the X. files in between. A failed ASSERT_ leaves
  // only this method, not the calling test.
  void queue(const std::string& data) {
    auto r = run(uux, {"-I", config, "-r", "-n", "-", "rnews"}, data);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
  }

  // uuxqt itself must end with status 0 even when a command it ran has failed, since the damaged
  // batch goes through here too. The fate of a batch shows in the queue, the Log and the spool.
  void execute() {
    auto r = run(uuxqt, {"-I", config});
    EXPECT_EQ(r.status, 0) << r.out << r.err << read_file(uucp + "Log");
  }

  // Declared before the paths because they are built from it, and members are initialised in the
  // order of their declaration.
  test_support::TempDir root;
  std::string uux, uuxqt, uuname;
  std::string uucp = root / "uucp/";
  std::string config = root / "uucp/config";
  std::string prog = root / "bbs/";
  std::string spool = root / "spool/";
  std::string net = root / "net/";
  std::string tmp = root / "tmp/";
  std::string cwd = root / "cwd/";
};

TEST_F(Uuxqt, PlainGzipAndCompressBatchesReachTheBbs) {
  queue(batch("plain"));
  queue("#! gunbatch\n" + packed(batch("gzip"), Packing::kGzip));
  queue("#! cunbatch\n" + packed(batch("compress"), Packing::kCompress));
  queue(packed(batch("bzip"), Packing::kBzip2));
  EXPECT_EQ(files_under(uucp + "spool", "X.").size(), 4u);
  execute();
  EXPECT_TRUE(files_under(uucp + "spool", "X.").empty()) << read_file(uucp + "Log");
  const auto spooled = list_dir(spool);
  ASSERT_EQ(spooled.size(), 4u) << read_file(uucp + "Log");
  for (const auto& name : spooled) EXPECT_EQ(name.substr(name.size() - 4), ".DAT");

  const auto before = dos::now();
  auto r = test_support::run_program(TOLVAN_BIN, {prog + "tolvan", "", {}, cwd});
  const auto after = dos::now();
  EXPECT_EQ(r.status, 0) << r.out;
  std::string posted;
  for (int i = 0; i < 4; ++i) posted += "Posting to subtype 5 (comp.a)\n";
  EXPECT_EQ(r.out, posted);
  const std::string packets = test_support::undated(read_file(net + "P1.NET"), before, after);
  // find() alone would miss a repeated or foreign packet. With four different packets present, a
  // total equal to the sum of their sizes leaves no room for another byte.
  std::size_t total = 0;
  for (const char* tag : {"plain", "gzip", "compress", "bzip"}) {
    EXPECT_NE(packets.find(post_of(tag)), std::string::npos) << tag;
    total += post_of(tag).size();
  }
  EXPECT_EQ(packets.size(), total);  // each once, and nothing else
  EXPECT_TRUE(list_dir(spool).empty());
}

TEST_F(Uuxqt, ADamagedBatchStaysQueuedAndNothingIsSpooled) {
  // A gzip stream ends in 8 bytes of CRC and length, so cutting 10 also takes the last 2 bytes of
  // compressed data. Even if the first of the two articles still unpacks, it must not be spooled
  // alone.
  const std::string gz = packed(batch("cut") + batch("short"), Packing::kGzip);
  queue("#! gunbatch\n" + gz.substr(0, gz.size() - 10));
  execute();
  // 75 is the conventional status for a temporary failure, on which uuxqt keeps the request for
  // another try.
  EXPECT_EQ(files_under(uucp + "spool", "X.").size(), 1u) << read_file(uucp + "Log");
  EXPECT_NE(read_file(uucp + "Log").find("Exit status 75"), std::string::npos) << read_file(uucp + "Log");
  EXPECT_TRUE(list_dir(spool).empty());
}

TEST_F(Uuxqt, AMimeBatchArrivesReadableInCp437) {
#ifndef DRELL_MIME_BUILT
  GTEST_SKIP() << "built without the MIME libraries: newsdrop converts nothing";
#endif
  write_file(prog + "TAMB.INI",
             "[DRELL]\r\nCHARSET=CP437\r\nGATEWAY news.example " + net + " " + spool + " 1 12\r\n");
  // A text part in quoted-printable UTF-8 beside an HTML part in base64,
  // and an HTML-only article in Latin-1 whose body is a list.
  const std::string alternative =
      "From: =?UTF-8?Q?J=C3=BCrgen_M=C3=BCller?= <jm@example.de>\nNewsgroups: comp.a\n"
      "Subject: =?UTF-8?B?R3LDvMOfZSBhdXMgTcO8bmNoZW4g4oCTIFRyZWZmZW4/?=\nDate: Mon\nMIME-Version: 1.0\n"
      "Content-Type: multipart/alternative; boundary=\"b1\"\n\n"
      "--b1\nContent-Type: text/plain; charset=UTF-8\nContent-Transfer-Encoding: quoted-printable\n\n"
      "wir treffen uns am Montag =E2=80=93 =E2=80=9Eim Caf=C3=A9=E2=80=9C um 10 Uhr.\n"
      "--b1\nContent-Type: text/html; charset=UTF-8\nContent-Transfer-Encoding: base64\n\n"
      "PHA+d2lyIHRyZWZmZW4gdW5zPC9wPgo=\n--b1--\n";
  const std::string html =
      "From: ann@far\nNewsgroups: comp.a\nSubject: =?ISO-8859-1?Q?K=E4se?=\nDate: Tue\n"
      "Content-Type: text/html; charset=ISO-8859-1\n\n<ul><li>K\xe4se</li><li>Kuchen</li></ul>\n";
  std::string batch;
  for (const auto& a : {alternative, html}) batch += framed(a);
  queue("#! gunbatch\n" + packed(batch, Packing::kGzip));
  execute();
  EXPECT_TRUE(files_under(uucp + "spool", "X.").empty()) << read_file(uucp + "Log");
  // One file per batch, not per article. Both articles are posted from it in their order, so
  // P1.NET can be compared as a whole below.
  ASSERT_EQ(list_dir(spool).size(), 1u) << read_file(uucp + "Log");

  const auto before = dos::now();
  auto r = test_support::run_program(TOLVAN_BIN, {prog + "tolvan", "", {}, cwd});
  const auto after = dos::now();
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "Posting to subtype 5 (comp.a)\nPosting to subtype 5 (comp.a)\n");
  const std::string nul(1, '\0');
  // In code page 437, 0x81 is ü, 0x82 é, 0x84 ä and 0xe1 ß; the dash and the German quotation
  // marks do not exist there and arrive as ASCII. The plain text part wins over the HTML one, and
  // list items become lines with a dash. The literal is split after 0xe1 because the letter e
  // would be read as one more hex digit.
  EXPECT_EQ(
      test_support::undated(read_file(net + "P1.NET"), before, after),
      tolvan_test::post(1, 12, 3, 5,
                        "Gr\x81\xe1"
                        "e aus M\x81nchen - Treffen?" +
                            nul + "J\x81rgen M\x81ller <jm@example.de>\r\nMon\r\n" +
                            "wir treffen uns am Montag - ,,im Caf\x82\" um 10 Uhr.\r\n") +
          tolvan_test::post(1, 12, 3, 5, "K\x84se" + nul + "ann@far\r\nTue\r\n- K\x84se\r\n- Kuchen\r\n"));
  EXPECT_TRUE(list_dir(spool).empty());
}

}  // namespace
