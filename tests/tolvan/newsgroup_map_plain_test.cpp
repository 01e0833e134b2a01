// tolvan run for real with DRELL_PLAIN set (every lookup of NEWS.LST
// searched afresh) and without it (the run's memo answering): the same
// output and the same packets, byte for byte.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/clock.h"
#include "tests/support/packet_bytes.h"
#include "tests/support/test_support.h"

namespace {

using test_support::read_file;
using test_support::write_file;

// A map with numbered, named and NONE subtypes, a subtype too long, a
// stray CR, an entry that serves a beginning of it, and a comment line.
const std::string kMap =
    "; the map\r\n"
    "5 comp.a\r\n"
    "GEN misc.b\r\n"
    "NONE alt.junk\r\n"
    "TOOLONG8 rec.long\r\n"
    "7 comp.lang.c++\r\n"
    "8 comp.lang.c\r\n"
    "9 sci.cr\rx\r\n"
    "12 sci.after\r\n";

// Articles of many newsgroups, some crossposted, some again and again.
std::string batch(int n) {
  static const char* const kGroups[] = {
      "comp.a", "misc.b",   "alt.junk",      "rec.long", "comp.lang.c", "COMP.LANG",      "sci.after",
      "sci.cr", "unmapped", "comp.a,misc.b", "comp",     "misc.b,junk", "rec.long,comp.a"};
  std::string b;
  for (int i = 0; i < 40; ++i) {
    const std::string body = "article " + std::to_string(n * 100 + i) + "\n";
    const std::string head = "Newsgroups: " + std::string(kGroups[(n * 7 + i) % 13]) + "\nSubject: s" +
                             std::to_string(i) + "\nFrom: a@b\nDate: Mon\n\n";
    b += "#! rnews " + std::to_string(head.size() + body.size()) + "\n" + head + body;
  }
  return b;
}

struct Outcome {
  test_support::RunResult result;
  std::vector<std::string> packets;  // each packet file, its `daten` zeroed
};

class PlainSwitch : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const auto& d : {prog, spool, net, tmp, cwd}) test_support::make_dirs(d);
    write_file(prog + "TAMB.INI", "[DRELL]\r\nGATEWAY news.example " + net + " " + spool + " 1 12\r\n");
    write_file(prog + "NEWS.LST", kMap);
  }

  Outcome run(const std::vector<std::string>& env) {
    for (const std::string& f : test_support::list_dir(net)) ::unlink((net + f).c_str());
    for (int n = 0; n < 3; ++n) write_file(spool + "D" + std::to_string(n) + ".DAT", batch(n));
    Outcome r;
    std::vector<std::string> full = env;
    full.push_back("TMP=" + tmp);
    const std::int64_t before = dos::now();
    r.result = test_support::run_program(TOLVAN_BIN, {prog + "tolvan", "", full, cwd});
    const std::int64_t after = dos::now();
    for (const std::string& f : test_support::list_dir(net))
      r.packets.push_back(f + ": " + test_support::undated(read_file(net + f), before, after));
    return r;
  }

  test_support::TempDir dir;
  std::string prog = dir / "bbs/";
  std::string spool = dir / "spool/";
  std::string net = dir / "net/";
  std::string tmp = dir / "tmp/";
  std::string cwd = dir / "cwd/";
};

TEST_F(PlainSwitch, SameOutputAndPacketsOnAndOff) {
  const Outcome on = run({"DRELL_PLAIN=1"});
  ASSERT_EQ(on.result.status, 0) << on.result.out;
  // A lookup that meets the subtype too long says so every time: twice for
  // each article of rec.long, as the posting asks twice.
  const std::string too_long = "Subtype TOOLONG8 has too many characters, must be no more than 7.\n";
  std::size_t said = 0;
  for (std::size_t at = on.result.out.find(too_long); at != std::string::npos;
       at = on.result.out.find(too_long, at + 1))
    ++said;
  EXPECT_GT(said, 2U);
  EXPECT_EQ(said % 2, 0U);
  ASSERT_FALSE(on.packets.empty());
  for (const std::vector<std::string>& env :
       {std::vector<std::string>{"DRELL_PLAIN="}, std::vector<std::string>{"DRELL_PLAIN=yes"}}) {
    SCOPED_TRACE(env[0]);
    const Outcome other = run(env);
    EXPECT_EQ(other.result.status, 0);
    EXPECT_EQ(other.result.out, on.result.out);
    EXPECT_EQ(other.result.err, on.result.err);
    EXPECT_EQ(other.packets, on.packets);
  }
}

}  // namespace
