// The drop program spools only what it can show is whole, run for real:
// damaged and cut-short compressed batches, batches compressed twice, and
// a free-space reserve on a small file system of its own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <regex>

#include "platform/ascii.h"
#include "tests/newsdrop/drop_e2e.h"
#include "tests/support/test_support.h"

namespace {

using namespace newsdrop_test;

// A batch of `count` articles of varied sizes, each framed by its count.
std::string batch_of(int count, int seed) {
  std::string s;
  for (int i = 0; i < count; ++i) {
    std::string article = "From: u" + std::to_string(i) +
                          "@far\nNewsgroups: comp.a\nSubject: " + std::to_string(seed) + "-" +
                          std::to_string(i) + "\n\n";
    // Gives 3 to 42 body lines by arithmetic alone, so that the same count and seed produce the
    // same bytes: with seed 1, article 0 has 4 lines and article 1 has 11.
    for (int line = 0; line < 3 + (i * 7 + seed) % 40; ++line)
      article += "line " + std::to_string(line * 31 + i) + " of the body\n";
    s += framed(article);
  }
  return s;
}

// Runs the drop program directly, with the batch on standard input and no UUCP between. The spool
// outlives a single run within a test, so expect_spooled() clears it and expect_refused() can
// demand that it be empty, whatever the order of the calls.
class WholeBatch : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::make_dirs(spool);
    write_file(prog + "TAMB.INI",
               "[DRELL]\r\nGATEWAY news.example " + dir / "net/" + " " + spool + " 1 12\r\n");
  }

  test_support::RunResult run(const std::string& input, Strings args = {}) const {
    test_support::RunOptions o;
    o.input = input;
    o.args = {"--bbs", prog};
    o.args.insert(o.args.end(), args.begin(), args.end());
    o.timeout_seconds = 60;
    return test_support::run_program(NEWSDROP_BIN, o);
  }

  // Stopped with status 75, one line of message and nothing in the spool.
  void expect_refused(const test_support::RunResult& r, const std::string& message = "") const {
    EXPECT_EQ(r.status, 75);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("newsdrop: ", 0), 0u) << r.err;
    // The first newline must be the last character, which allows exactly one line. For empty
    // output both sides wrap to the same value, so it is the prefix check above that catches that
    // case.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    if (!message.empty()) {
      EXPECT_EQ(r.err, "newsdrop: " + message + "\n");
    }
    EXPECT_TRUE(list_dir(spool).empty()) << ::testing::PrintToString(list_dir(spool));
  }

  void expect_spooled(const test_support::RunResult& r, const std::string& content) {
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // EXPECT_TRUE instead of EXPECT_EQ keeps a mismatch from printing two whole batches.
    EXPECT_TRUE(spooled(spool) == content);
    for (const auto& name : list_dir(spool)) ::unlink((spool + name).c_str());
  }

  // What `gzip -t` says of `data`: true when it finds it whole.  Skips
  // the test where gzip is not installed.
  bool gzip_finds_whole(const std::string& data) const {
    test_support::RunOptions o;
    o.input = data;
    o.args = {"-t"};
    // gzip ends with a status other than 0 for a mere warning too, such as trailing garbage, and
    // that counts as not whole here.
    return test_support::run_program("/bin/gzip", o).status == 0;
  }

  test_support::TempDir dir;
  std::string prog = dir / "bbs/";
  std::string spool = dir / "spool/";
};

TEST_F(WholeBatch, DamagedGzipIsRefusedAsGzipRefusesIt) {
  if (::access("/bin/gzip", X_OK) != 0) GTEST_SKIP() << "gzip is not installed";
  const std::string good = packed(batch_of(300, 1), Packing::kGzip);
  ASSERT_TRUE(gzip_finds_whole(good));
  // Keeps the offsets below well inside the compressed data. The last zeroed block starts 600
  // bytes before the end and covers 512, so 88 bytes, the trailer among them, stay as they were.
  ASSERT_GT(good.size(), 6000u);
  struct Damage {
    const char* name;
    std::string data;
  };
  std::vector<Damage> cases;
  for (std::size_t at : {good.size() / 5, good.size() / 3, good.size() / 2, good.size() * 4 / 5}) {
    for (unsigned char bit : {0x01, 0x10, 0x80}) {
      std::string d = good;
      d[at] = static_cast<char>(d[at] ^ bit);
      cases.push_back({"a flipped byte", d});
    }
  }
  for (std::size_t at : {std::size_t{100}, good.size() / 2, good.size() - 600}) {
    std::string d = good;
    d.replace(at, 512, std::string(512, '\0'));
    cases.push_back({"a zeroed block", d});
  }
  for (const auto& [name, data] : cases) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(gzip_finds_whole(data));
    // No message is asked for, because the place of the damage decides whether the data fails to
    // unpack or only its checksum disagrees.
    expect_refused(run(data));
    expect_refused(run("#! gunbatch\n" + data));
  }
}

TEST_F(WholeBatch, EveryGzipTrailerIsChecked) {
  const std::string one = batch_of(40, 2), two = batch_of(30, 3);
  const std::string a = packed(one, Packing::kGzip), b = packed(two, Packing::kGzip);
  // Flips one bit at a distance from the end of a member. The trailer is 4 bytes of CRC-32 and
  // then 4 of length, so distances 8 to 5 fall in the CRC and 4 to 1 in the length.
  const auto damaged = [](std::string d, std::size_t from_end) {
    d[d.size() - from_end] = static_cast<char>(d[d.size() - from_end] ^ 0x04);
    return d;
  };
  const std::string crc = "Could not unpack standard input: the CRC-32 in the trailer of gzip member ";
  const std::string length = "Could not unpack standard input: the length in the trailer of gzip member ";
  // Members are counted from 1, and a good member after a damaged one does not rescue the input.
  // What follows the last member must be gzip again: neither the signature of compress nor a run
  // of zeros, which gzip itself ignores as padding, is let through. A lone 0x1f is the first half
  // of the gzip signature, so it reads as a member cut short, as does a member that lacks 3 of its
  // 8 trailer bytes.
  const std::pair<std::string, std::string> cases[] = {
      {damaged(a, 8), crc + "1 does not match its data."},
      {damaged(a, 5), crc + "1 does not match its data."},
      {damaged(a, 4), length + "1 does not match its data."},
      {damaged(a, 1), length + "1 does not match its data."},
      {a + damaged(b, 7), crc + "2 does not match its data."},
      {damaged(a, 2) + b, length + "1 does not match its data."},
      {a + b + "trailing bytes",
       "Could not unpack standard input: data that is not gzip after gzip member 2."},
      {a + std::string("\x1f\x9d", 2),
       "Could not unpack standard input: data that is not gzip after gzip member 1."},
      {a + std::string(12, '\0'),
       "Could not unpack standard input: data that is not gzip after gzip member 1."},
      {a + std::string(1, '\x1f'), "Could not unpack standard input: truncated gzip input."},
      {a + b.substr(0, b.size() - 3), "Could not unpack standard input: truncated gzip input."},
  };
  for (const auto& [input, message] : cases) {
    SCOPED_TRACE(message);
    expect_refused(run(input), message);
  }
}

TEST_F(WholeBatch, MultiMemberGzipIsSpooledWhole) {
  const std::string one = batch_of(40, 4), two = batch_of(30, 5);
  expect_spooled(run(packed(one, Packing::kGzip) + packed(two, Packing::kGzip)), one + two);
  // An empty second member is valid and adds nothing to the batch.
  expect_spooled(run("#! gunbatch\n" + packed(one, Packing::kGzip) + packed("", Packing::kGzip)), one);
  // The members may cut the batch anywhere; only the whole must be framed.
  const std::string both = one + two;
  expect_spooled(
      run(packed(both.substr(0, 1001), Packing::kGzip) + packed(both.substr(1001), Packing::kGzip)), both);
}

TEST_F(WholeBatch, CutShortCompressIsRefusedAtEveryLength) {
  const std::string batch = batch_of(200, 6);
  const std::string z = packed(batch, Packing::kCompress);
  // The compress format has neither checksum nor length, so a cut stream may unpack without an
  // error into a shorter batch. Then only the article counts can show the loss, even when a single
  // byte is missing.
  for (std::size_t keep : {z.size() / 10, z.size() / 4, z.size() / 3, z.size() / 2, z.size() * 2 / 3,
                           z.size() * 9 / 10, z.size() - 7, z.size() - 2, z.size() - 1}) {
    SCOPED_TRACE(keep);
    expect_refused(run("#! cunbatch\n" + z.substr(0, keep)));
    expect_refused(run(z.substr(0, keep)));
  }
  expect_spooled(run("#! cunbatch\n" + z), batch);
}

TEST_F(WholeBatch, ABatchMustEndWhereItsCountsSay) {
  const std::string good = batch_of(3, 7);
  const std::string head = "#! rnews 12\nFrom: a\n\nbody";  // the count says 12, 14 bytes follow
  // In the case built on head, the rnews line takes 12 bytes and its count covers 12 more, so the
  // next line is due at byte 24, where the y of body stands. A count of 10 followed by 3 bytes is
  // 7 short. A line without its newline is refused even if it has a number, since more digits
  // might have followed.
  const std::pair<std::string, std::string> cases[] = {
      {good.substr(0, good.size() - 5),
       "The batch on standard input ends 5 bytes short of its last article of "},
      {good + "#! rnews 10\nabc",
       "The batch on standard input ends 7 bytes short of its last article of 10 bytes."},
      {good + "#! rne", "The batch on standard input ends inside a \"#! rnews\" line."},
      {good + "#! rnews 10", "The batch on standard input ends inside a \"#! rnews\" line."},
      {head + "\n\n",
       "The batch on standard input has no \"#! rnews\" line at byte 24, where its counts put the "
       "next article."},
      {"#! rnews\nFrom: a\n\nb\n",
       "The batch on standard input has a \"#! rnews\" line without a size at byte 0."},
      {"#! rnews 3 4\nabc", "The batch on standard input has a \"#! rnews\" line without a size at byte 0."},
      {packed(good.substr(0, good.size() - 1), Packing::kBzip2),
       "The unpacked batch ends 1 byte short of its last article of "},
  };
  for (const auto& [input, message] : cases) {
    SCOPED_TRACE(message);
    auto r = run(input);
    expect_refused(r);
    // Compared by its beginning, because some messages go on with the size of an article that
    // batch_of() made.
    EXPECT_EQ(r.err.rfind("newsdrop: " + message, 0), 0u) << r.err;
  }
  // Accepted variations: capitals, a count of zero, CRLF, and extra spaces around the number. The
  // spooled bytes keep them unchanged.
  expect_spooled(run(good + "#! RNEWS 0\r\n#! rnews  3 \nabc"), good + "#! RNEWS 0\r\n#! rnews  3 \nabc");
}

TEST_F(WholeBatch, OneLayerOfCompressionOnly) {
  const std::string batch = batch_of(5, 8);
  const std::string twice = "Could not unpack standard input: compressed twice.";
  // The second layer is refused whichever two formats are combined, and also when a gunbatch line
  // stands between them. It is not unpacked any further.
  for (const auto& input : {packed(packed(batch, Packing::kGzip), Packing::kGzip),
                            "#! gunbatch\n" + packed(packed(batch, Packing::kGzip), Packing::kGzip),
                            packed(packed(batch, Packing::kBzip2), Packing::kBzip2),
                            packed(packed(batch, Packing::kCompress), Packing::kBzip2),
                            packed(packed(batch, Packing::kBzip2), Packing::kCompress),
                            packed(packed(batch, Packing::kGzip), Packing::kCompress),
                            packed("#! gunbatch\n" + packed(batch, Packing::kGzip), Packing::kBzip2)}) {
    expect_refused(run(input), twice);
  }
}

TEST_F(WholeBatch, TheReserveLeavesABatchForALaterTry) {
  const std::string batch = batch_of(5, 9);
  expect_refused(run(batch, {"--min-free", "1000000G"}),
                 "less than 1000000G free in " + ascii::to_upper(spool) + ", batch left for a later try");
  expect_refused(run(packed("From: a\n\nbare\n", Packing::kGzip), {"--min-free=4000000M"}),
                 "less than 4000000M free in " + ascii::to_upper(spool) + ", batch left for a later try");
  expect_spooled(run(batch, {"--min-free", "0"}), batch);
  expect_spooled(run(batch, {"--min-free", "1k"}), batch);
  // In turn an unknown suffix, a sign, a fraction, a suffix without digits, and a number too
  // large: 99999999999G is about 1.07e20 bytes, more than 64 bits can hold.
  for (const char* bad : {"12X", "-1", "1.5G", "G", "99999999999G"}) {
    SCOPED_TRACE(bad);
    expect_refused(run(batch, {"--min-free", bad}),
                   std::string("Option --min-free needs a size such as 64M, not ") + bad + ".");
  }
  expect_refused(run(batch, {"--min-free", "1M", "--min-free", "2M"}), "Option --min-free given twice.");
}

// A file system of 8 MiB of its own, in a mount namespace of its own: a
// bzip2 bomb stops at the reserve, and the default reserve takes nothing.
TEST_F(WholeBatch, ABombStopsAtTheReserveOfASmallFileSystem) {
  if (::geteuid() != 0 || ::access("/usr/bin/unshare", X_OK) != 0)
    GTEST_SKIP() << "needs root and unshare for a file system of its own";
  // 32 MiB of zeros, four times the file system, tried both as a framed article and bare.
  const std::string zeros(32 << 20, '\0');
  const std::string bombs[] = {packed(framed(zeros), Packing::kBzip2), packed(zeros, Packing::kBzip2)};
  const auto run_small = [&](const std::string& input, const std::string& options) {
    test_support::RunOptions o;
    o.input = input;
    // The arguments after the script become $0, the spool, $1, the program, and $2, the BBS
    // directory. The mount exists only inside the namespace, so the same shell has to list the
    // spool before it ends. The drop's status is saved in s first, as ls and df would overwrite
    // it, and 99 is set aside for a mount that failed.
    o.args = {"-m",
              "/bin/sh",
              "-c",
              "mount -t tmpfs -o size=8m drelltest \"$0\" || exit 99\n"
              "\"$1\" --bbs \"$2\" " +
                  options +
                  "\n"
                  "s=$?; ls -A \"$0\"; df -k --output=avail \"$0\" | tail -n 1 >&2; exit $s",
              spool,
              NEWSDROP_BIN,
              prog};
    o.timeout_seconds = 120;
    return test_support::run_program("/usr/bin/unshare", o);
  };
  auto probe = run_small("", "");
  if (probe.status == 99) GTEST_SKIP() << "cannot mount a tmpfs here: " << probe.err;
  const std::string where = ascii::to_upper(spool);
  for (const auto& bomb : bombs) {
    EXPECT_LT(bomb.size(), 4096u);
    auto r = run_small(bomb, "--min-free 1M");
    EXPECT_EQ(r.status, 75);
    EXPECT_EQ(r.out, "");  // nothing left on the small file system
    // Only the first line is compared, since the script writes the free space reported by df to
    // standard error after it.
    EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1),
              "newsdrop: less than 1M free in " + where + ", batch left for a later try\n");
    // Without a reserve the disk fills, and the drop still leaves nothing.
    r = run_small(bomb, "--min-free 0");
    EXPECT_EQ(r.status, 75);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
  }
  auto r = run_small(batch_of(5, 10), "");
  EXPECT_EQ(r.status, 75);
  EXPECT_EQ(r.out, "");
  // The default reserve of 64M is more than the whole 8 MiB, so even a small batch is left for
  // later.
  EXPECT_EQ(r.err.rfind("newsdrop: less than 64M free in " + where + ", batch left for a later try\n", 0), 0u)
      << r.err;
  r = run_small(batch_of(5, 10), "--min-free 7M");
  EXPECT_EQ(r.status, 0) << r.err;
  // The pattern must match the entire listing, so a second file left beside the batch would fail
  // it.
  EXPECT_TRUE(std::regex_match(r.out, std::regex("N[0-9]{10}-[0-9]+-0\\.DAT\n"))) << r.out;
}

}  // namespace
