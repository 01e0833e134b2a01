// find_subtype: the NEWS.LST entries and the rule that picks one, with the
// run's memo and with the memo bypassed.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>

#include "tests/support/failing_calls.h"
#include "tests/support/test_support.h"
#include "tolvan/newsgroup_map.h"

namespace {

// Checks which subtype a newsgroup gets from the entries of NEWS.LST, and what is printed on the
// way. Each lookup writes its map text into a temporary directory, then runs the search there with
// the fixture's memo. The test parameter goes into that memo, so each test runs once with the memo
// and once with it bypassed, and both must give the same answers. As one memo serves all lookups
// of a test, an answer kept too long shows up as a wrong result.
struct MapCase {
  const char* what;
  std::string map;
  std::string newsgroup;
  std::string subtype;
  std::string out;
};

class NewsgroupMap : public ::testing::TestWithParam<bool> {
 protected:
  // Rewrites the map before the search, so a test that needs the file missing cannot use this. The
  // text printed meanwhile is captured, and dropped when `out` is null.
  std::string lookup(const std::string& map, const std::string& group, std::string* out = nullptr) {
    test_support::write_file(dir / "NEWS.LST", map);
    std::string result;
    std::string text = test_support::printed(
        [&] { result = tolvan::find_subtype(test_support::plain_names(), dir.path(), group, memo); });
    if (out != nullptr) *out = text;
    return result;
  }
  test_support::TempDir dir;
  tolvan::MapMemo memo{GetParam()};  // one for all the lookups of a test, as in a run
};

// Names of every length up to past two eight-byte words, matched ignoring
// the case of letters only: bytes that differ in the case bit but are no
// letters ('@' and '`', '[' and '{') never match.
TEST_P(NewsgroupMap, NamesOfEveryLengthMatchIgnoringTheCaseOfLettersOnly) {
  const std::string base = "Alt.Group@[x]-Name.With.Many.Parts";
  for (std::size_t n = 1; n <= 20; ++n) {
    SCOPED_TRACE(n);
    const std::string name = base.substr(0, n);
    std::string other_case = name, not_a_case = name;
    for (char& c : other_case)
      c = static_cast<char>(std::isalpha(static_cast<unsigned char>(c)) ? c ^ 0x20 : c);
    // The entry is always the whole of `base`, so each shorter name matches as a beginning of it.
    const std::string map = "3 " + base + " ; entry\r\n";
    EXPECT_EQ(lookup(map, name), "3");
    EXPECT_EQ(lookup(map, other_case), "3");
    for (std::size_t i = 0; i < n; ++i) {
      // Flipping a letter's case bit would still match, so only the other bytes are changed.
      if (std::isalpha(static_cast<unsigned char>(not_a_case[i]))) continue;
      std::string changed = not_a_case;
      changed[i] = static_cast<char>(changed[i] ^ 0x20);  // '.' and '\x0e', '@' and '`', ...
      EXPECT_EQ(lookup(map, changed), "NONE") << changed;
    }
    std::string last = name;
    // Only the last byte differs, so the comparison has to reach it: at n = 9 that is the first
    // byte past an eight-byte word.
    last.back() = last.back() == 'q' ? 'r' : 'q';
    EXPECT_EQ(lookup(map, last), "NONE");
  }
}

TEST_P(NewsgroupMap, Entries) {
  const std::string too_long = "Subtype TOOLONG8 has too many characters, must be no more than 7.\n";
  // The Ctrl-Z literal is split because "\x1a2" would be read as one longer hex escape. The NUL
  // row passes its length, 11, or the string would end at the NUL. In the long-line row "1 " and
  // 252 letters make 254 characters, after which "3 rec.b" counts as a line of its own.
  const MapCase cases[] = {
      {"comment after the entry", "12 comp.lang.c ; language group\n", "comp.lang.c", "12", ""},
      {"case of letters", "12 comp.lang.c ; language group\n", "COMP.LANG.C", "12", ""},
      {"entry serves a beginning of it", "12 comp.lang.c\n", "comp.lang", "12", ""},
      {"and a shorter beginning", "12 comp.lang.c\n", "comp", "12", ""},
      {"short entry never serves a longer name", "5 comp\n", "comp.lang.c", "NONE", ""},
      {"first beginning wins", "7 comp.lang.c++\n8 comp.lang.c\n", "comp.lang.c", "7", ""},
      {"CR LF lines", "1 misc.a\r\n2 misc.b\r\n", "misc.b", "2", ""},
      {"runs of blanks", "GEN     misc.test\n", "misc.test", "GEN", ""},
      {"seven characters", "ABCDEFG misc.test\n", "misc.test", "ABCDEFG", ""},
      {"eight characters stop the search", "TOOLONG8 misc.test\nGEN misc.test\n", "misc.test", "NONE",
       too_long},
      {"tab alone is no separator", "12\tmisc.test\nGEN misc\n", "misc.test", "NONE", ""},
      {"leading blank: empty subtype", " misc.test\n", "misc.test", "", ""},
      {"NONE entry", "NONE alt.test\n", "alt.test", "NONE", ""},
      {"comment, blank and word lines passed over", "; misc.test\n\nmisc.test\n3 misc.test\n", "misc.test",
       "3", ""},
      {"semicolon cuts the newsgroup", "4 misc;test\n5 misc.test\n", "misc.test", "5", ""},
      {"empty newsgroup: first line with a blank", "nogroup\n9 x\n10 y\n", "", "9", ""},
      {"no entry", "1 comp.a\n", "rec.b", "NONE", ""},
      {"Ctrl-Z ends the map",
       "1 comp.a\n\x1a"
       "2 rec.b\n",
       "rec.b", "NONE", ""},
      {"line after a NUL is no text", std::string("1 x\0 rec.b\n", 11) + "2 rec.b\n", "rec.b", "2", ""},
      {"rest of a long line is a line", "1 " + std::string(252, 'a') + "3 rec.b\n", "rec.b", "3", ""},
  };
  for (const MapCase& c : cases) {
    std::string out;
    EXPECT_EQ(lookup(c.map, c.newsgroup, &out), c.subtype) << c.what;
    EXPECT_EQ(out, c.out) << c.what;
  }
}

TEST_P(NewsgroupMap, ReadAfreshOnEveryCall) {
  // The maps have equal length and the third repeats the first, so file size alone cannot reveal a
  // change.
  EXPECT_EQ(lookup("1 misc.test\n", "misc.test"), "1");
  EXPECT_EQ(lookup("2 misc.test\n", "misc.test"), "2");
  EXPECT_EQ(lookup("1 misc.test\n", "misc.test"), "1");
}

// Every lookup of a missing map says so, also after the map was there.
TEST_P(NewsgroupMap, MissingMap) {
  // Gives the memo a good answer first, which must not outlive the file.
  EXPECT_EQ(lookup("1 misc.test\n", "misc.test"), "1");
  ::unlink((dir / "NEWS.LST").c_str());
  // The second round shows that the message is repeated, not just given once.
  for (int round = 0; round < 2; ++round) {
    std::string result;
    // Called directly, since lookup() would create the map again.
    std::string out = test_support::printed(
        [&] { result = tolvan::find_subtype(test_support::plain_names(), dir.path(), "misc.test", memo); });
    EXPECT_EQ(result, "NONE");
    EXPECT_EQ(out,
              "Could not open " + dir.path() + "NEWS.LST, not posting articles from\nnewsgroup misc.test.\n");
  }
}

INSTANTIATE_TEST_SUITE_P(MemoAndBypassed, NewsgroupMap, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) {
                           return p.param ? "Bypassed" : "Memo";
                         });

}  // namespace
