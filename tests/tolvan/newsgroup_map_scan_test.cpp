// The search of NEWS.LST as read against the lookup line by line: the same
// subtype and the same messages for every map (with the run's memo and with
// it bypassed), and the search deciding by itself wherever it can.
#include "tolvan/newsgroup_map_scan.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <random>
#include <string>
#include <vector>

#include "common/fatal.h"
#include "tests/support/failing_calls.h"
#include "tests/support/map_lookup.h"
#include "tests/support/news_map_sample.h"
#include "tests/support/test_support.h"
#include "tolvan/newsgroup_map.h"

namespace {

using test_support::Lookup;

class MapScanTest : public ::testing::Test {
 protected:
  Lookup fast(const std::string& group) {
    const Lookup a = test_support::lookup(dir.path(), group, memo);
    EXPECT_EQ(a, test_support::lookup(dir.path(), group, bypassed)) << "newsgroup \"" << group << "\"";
    return a;
  }
  Lookup by_lines(const std::string& group) { return test_support::lookup_by_lines(dir.path(), group); }
  // Both lookups on `map`; they must agree.
  Lookup both(const std::string& map, const std::string& group) {
    test_support::write_file(dir / "NEWS.LST", map);
    const Lookup a = fast(group);
    EXPECT_EQ(a, by_lines(group)) << "map \"" << map << "\", newsgroup \"" << group << "\"";
    return a;
  }
  test_support::TempDir dir;
  tolvan::MapMemo memo;  // kept from lookup to lookup, as in a run
  tolvan::MapMemo bypassed{true};
};

// Where the search leaves the map to be read line by line.
enum class Decides { kItself, kFromLine };

struct ScanCase {
  const char* what;
  std::string map;
  std::string group;
  std::string subtype;
  Decides decides;
  std::size_t resume = 0;  // kFromLine: the offset the line-by-line reading starts at
  std::string out = "";
};

std::string long_map(std::size_t lines) {
  std::string map;
  for (std::size_t i = 0; i < lines; ++i)
    map += std::to_string(i + 1) + " bench.area" + std::to_string(i) + ".talk ; area\r\n";
  return map;
}

TEST_F(MapScanTest, Cases) {
  const std::string too_long = "Subtype TOOLONG8 has too many characters, must be no more than 7.\n";
  const std::string filler = "1 " + std::string(252, 'a');  // one read, no LF
  const std::string over_a_read = long_map(2100);           // about 67 KB
  const std::size_t last_line = over_a_read.rfind('\n', 65535) + 1;
  const ScanCase cases[] = {
      {"CR LF map, first line", "1 misc.a\r\n2 misc.b\r\n", "misc.a", "1", Decides::kItself},
      {"CR LF map, later line", "1 misc.a\r\n2 misc.b\r\n", "misc.b", "2", Decides::kItself},
      {"LF map", "1 misc.a\n2 misc.b\n", "misc.b", "2", Decides::kItself},
      {"no line end at the end", "1 misc.a\r\n2 misc.b", "misc.b", "2", Decides::kItself},
      {"no entry: read on after the last line", "1 misc.a\r\n2 misc.b\r\n", "misc.c", "NONE",
       Decides::kFromLine, 20},
      {"no entry, last line open", "1 misc.a\r\n2 misc", "misc.c", "NONE", Decides::kFromLine, 10},
      {"empty map", "", "misc.a", "NONE", Decides::kFromLine, 0},
      {"upper and lower case", "1 Misc.Test\r\n", "mISC.tEST", "1", Decides::kItself},
      {"'@' is no '`'", "1 misc@x\r\n2 misc`x\r\n", "misc`x", "2", Decides::kItself},
      {"'[' is no '{'", "1 a[b\r\n2 a{b\r\n", "A{B", "2", Decides::kItself},
      {"a name that begins a longer entry", "1 comp.lang.c++\r\n2 comp.lang.c\r\n", "comp.lang.c", "1",
       Decides::kItself},
      {"a name longer than the entry", "1 comp.lang\r\n2 comp.lang.c\r\n", "comp.lang.c", "2",
       Decides::kItself},
      {"the name inside another line's text", "1 x.misc.a\r\n2 misc.a\r\n", "misc.a", "2", Decides::kItself},
      {"the name as a subtype", "misc.a x\r\n2 misc.a\r\n", "misc.a", "2", Decides::kItself},
      {"the name in a comment", "1 x ; misc.a\r\n2 misc.a\r\n", "misc.a", "2", Decides::kItself},
      {"';' after the name", "1 misc;a\r\n2 misc.a\r\n", "misc", "1", Decides::kItself},
      {"';' inside the name never serves", "1 misc;a\r\n", "misc;a", "NONE", Decides::kFromLine, 10},
      {"';' in the subtype", "1;2 misc.a\r\n3 misc.a\r\n", "misc.a", "3", Decides::kItself},
      {"';' in the newsgroup", "1 misc.a\r\n", "misc;a", "NONE", Decides::kFromLine, 10},
      {"NUL before the name", std::string("1 x\0 rec.b\r\n", 12) + "2 rec.b\r\n", "rec.b", "2",
       Decides::kItself},
      {"NUL in the subtype", std::string("1\0 rec.b\r\n", 10) + "2 rec.b\r\n", "rec.b", "2",
       Decides::kItself},
      {"NUL after the name", std::string("1 rec.b\0x\r\n", 11), "rec.b", "1", Decides::kItself},
      {"tab is no blank", "1\trec.b\r\n2 rec.b\r\n", "rec.b", "2", Decides::kItself},
      {"runs of blanks", "GEN     rec.b\r\n", "rec.b", "GEN", Decides::kItself},
      {"leading blank: empty subtype", " rec.b\r\n", "rec.b", "", Decides::kItself},
      {"eight characters stop the search", "TOOLONG8 rec.b\r\nGEN rec.b\r\n", "rec.b", "NONE",
       Decides::kItself, 0, too_long},
      {"NONE entry", "NONE rec.b\r\n", "rec.b", "NONE", Decides::kItself},
      {"CR inside a name", "1 misc\r.a\r\n2 misc.a\r\n", "misc.a", "1", Decides::kFromLine, 0},
      {"CR inside a later line", "1 misc.b\r\n2 misc\r.a\r\n3 misc.a\r\n", "misc.a", "2", Decides::kFromLine,
       10},
      {"CR between subtype and blank", "1\r2 misc.a\r\n", "misc.a", "12", Decides::kFromLine, 0},
      {"CR after the entry found", "1 misc.a\r\n2 x\ry\r\n", "misc.a", "1", Decides::kItself},
      {"CR CR LF", "1 misc.b\r\r\n2 misc.a\r\n", "misc.a", "2", Decides::kFromLine, 0},
      {"CR at the end", "1 misc.b\r\n2 misc.a\r", "misc.a", "2", Decides::kItself},
      {"Ctrl-Z before the entry",
       "1 misc.b\r\n\x1a"
       "2 misc.a\r\n",
       "misc.a", "NONE", Decides::kFromLine, 10},
      {"Ctrl-Z inside the entry",
       "1 misc.b\r\n2 mi\x1a"
       "sc.a\r\n",
       "misc.a", "NONE", Decides::kFromLine, 10},
      {"Ctrl-Z after the entry",
       "1 misc.a\r\n\x1a"
       "2 misc.b\r\n",
       "misc.a", "1", Decides::kItself},
      {"a long line's later piece", filler + "3 rec.b\r\n4 rec.b\r\n", "rec.b", "3", Decides::kFromLine, 0},
      {"a long line without the name", filler + "3 rec.x\r\n4 rec.b\r\n", "rec.b", "4", Decides::kItself},
      {"an entry that ends at the read's limit", "1 " + std::string(247, 'a') + "rec.b\r\n",
       std::string(247, 'a') + "rec.b", "1", Decides::kItself},
      {"and one past it", "1 " + std::string(248, 'a') + "rec.b\r\n", std::string(248, 'a') + "rec.b", "NONE",
       Decides::kFromLine, 0},
      {"empty newsgroup", "nogroup\r\n9 x\r\n", "", "9", Decides::kFromLine, 0},
      {"newsgroup with a CR", "1 a\r\n", "a\r", "NONE", Decides::kFromLine, 0},
      {"newsgroup with an LF", "1 a\r\n", "a\n", "1", Decides::kFromLine, 0},
      {"newsgroup with a Ctrl-Z", "1 a\x1a\r\n", "a\x1a", "NONE", Decides::kFromLine, 0},
      {"entry near the start of a big map", over_a_read, "bench.area3.talk", "4", Decides::kItself},
      {"entry within the first read", over_a_read, "bench.area1500.talk", "1501", Decides::kItself},
      {"entry after the first read", over_a_read, "bench.area2099.talk", "2100", Decides::kFromLine,
       last_line},
      {"no entry in a big map", over_a_read, "bench.none", "NONE", Decides::kFromLine, last_line},
  };
  for (const ScanCase& c : cases) {
    SCOPED_TRACE(c.what);
    const Lookup got = both(c.map, c.group);
    EXPECT_EQ(got, (Lookup{c.subtype, c.out}));
    // What the search makes of the first read.
    const std::string first = c.map.substr(0, 65536);
    const tolvan::MapScan scan = tolvan::scan_map(first, tolvan::WantedGroup(c.group));
    EXPECT_EQ(scan.found, c.decides == Decides::kItself);
    if (!scan.found) {
      EXPECT_EQ(scan.resume, c.resume);
    }
  }
}

// Maps drawn from the bytes that matter to the rule and to text mode, with
// names drawn from their pieces: both lookups give the same.
TEST_F(MapScanTest, AgreesWithTheLinesOnDrawnMaps) {
  std::mt19937 draw(20261222);
  const std::string pieces[] = {
      "a",    "B", "ab", "A.b", " ",    "  ",       ";",  "\r\n", "\n", "\r", std::string(1, '\0'),
      "\x1a", "@", "`",  "\t",  "NONE", "TOOLONG8", "12", "x"};
  const std::size_t kinds = sizeof pieces / sizeof pieces[0];
  auto text = [&](std::size_t max_pieces) {
    std::string t;
    const std::size_t count = draw() % (max_pieces + 1);
    for (std::size_t i = 0; i < count; ++i) t += pieces[draw() % kinds];
    return t;
  };
  for (int round = 0; round < 3000; ++round) {
    std::string map = text(40);
    if (draw() % 8 == 0) map.insert(draw() % (map.size() + 1), std::string(200 + draw() % 120, 'a'));
    std::string group;
    do {
      group = text(4);
    } while (group.find_first_of(std::string("\r\n", 2)) != std::string::npos && draw() % 4 != 0);
    both(map, group);
    if (HasFailure()) break;
  }
}

// Maps of many entries, with a stray CR or Ctrl-Z now and then: the search
// decides as the lines do.
TEST_F(MapScanTest, AgreesWithTheLinesOnLongMaps) {
  std::mt19937 draw(1222);
  for (int round = 0; round < 400; ++round) {
    std::string map;
    const std::size_t lines = 1 + draw() % 60;
    for (std::size_t l = 0; l < lines; ++l) {
      map.append(std::to_string(draw() % 20)).append(1 + draw() % 3, ' ').append("grp.");
      map.append(std::to_string(draw() % 30)).append(draw() % 4 == 0 ? " ; note\r\n" : "\r\n");
    }
    if (draw() % 3 == 0) map.insert(draw() % map.size(), 1, draw() % 2 == 0 ? '\r' : '\x1a');
    const std::string group = std::string("GRP.").append(std::to_string(draw() % 40));
    both(map, group);
    if (HasFailure()) break;
  }
}

// Control bytes near the stops (0x0E or ESC before an LF, 0x19), and each
// stop, at every offset before an entry: the search decides as the lines
// do, and a byte that is no stop leaves the search to decide by itself.
TEST_F(MapScanTest, StopsAndControlBytesAtEveryOffset) {
  struct Flagged {
    std::string bytes;
    bool stop;
  };
  const Flagged kinds[] = {
      {"\x0e\n", false},       // no stop: a byte after a CR
      {"\x1b\n", false},       // one after a Ctrl-Z
      {"\x19x", false},        // one before a Ctrl-Z
      {"\x19\n", false},       // the same before an LF
      {"\r\n", false},         // a line end in a map of LFs
      {"\x1a\n", true},        // a Ctrl-Z before an LF
      {"\x1ax", true},         // and before anything else
      {"\rx", true},           // a CR not before an LF
      {"\r\r\n", true},        // the first of two CRs
      {"\x0d\x0a\x1a", true},  // a Ctrl-Z after a line end
  };
  const std::string tail = long_map(4);
  // Maps with DOS and with Unix line ends; names of letters, and with
  // digits.
  for (const std::string end : {"\r\n", "\n"}) {
    for (const std::string group : {"rec.wanted.group", "bench.area123.talk"}) {
      std::string head;
      for (int i = 0; head.size() < 200; ++i)
        head += std::to_string(i) + " grp.filler" + std::to_string(i) + end;
      const std::string entry = "77 " + group + " ; here" + end;
      for (const Flagged& kind : kinds) {
        for (std::size_t at = 0; at < head.size(); ++at) {
          if (at > 0 && head[at - 1] == '\r') continue;  // that would make the CR a stop
          SCOPED_TRACE(testing::Message() << group << ", bytes " << testing::PrintToString(kind.bytes)
                                          << " at " << at << ", line ends " << testing::PrintToString(end));
          std::string map = head;
          map.insert(at, kind.bytes);
          map += entry + tail;
          // As the lines do (through the file) at every third offset.
          if (at % 3 == 0) both(map, group);
          const tolvan::MapScan scan = tolvan::scan_map(map, tolvan::WantedGroup(group));
          if (!kind.stop) {
            EXPECT_TRUE(scan.found);
            EXPECT_EQ(scan.found ? scan.subtype : "", "77");
          }
          if (HasFailure()) return;
        }
      }
    }
  }
}

// A map shaped like a real one (some hundreds of entries, comments, runs
// of blanks, numbered and named subtypes): every newsgroup it names, in
// other letter cases, cut short, and names it lacks, with DOS and with
// Unix line ends, and with a stray CR or Ctrl-Z put in at drawn places.
TEST_F(MapScanTest, AgreesWithTheLinesOnARealMap) {
  const std::string dos = test_support::news_map_sample();
  std::string unix_ends;
  for (char c : dos) {
    if (c != '\r') unix_ends += c;
  }
  std::vector<std::string> names = test_support::news_map_groups();
  for (const std::string& g : test_support::news_map_strangers()) names.push_back(g);
  std::size_t found = 0;
  for (const std::string* map : {&dos, static_cast<const std::string*>(&unix_ends)}) {
    test_support::write_file(dir / "NEWS.LST", *map);
    for (const std::string& name : names) {
      std::string upper = name;
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      for (const std::string& group :
           {name, upper, name.substr(0, name.size() - 1), name.substr(0, name.find('.'))}) {
        SCOPED_TRACE(group);
        const Lookup got = fast(group);
        EXPECT_EQ(got, by_lines(group));
        found += got.subtype != "NONE";
      }
      if (HasFailure()) return;
    }
  }
  EXPECT_GT(found, names.size());  // most of the map's own names are found
  std::mt19937 draw(1223);
  for (int round = 0; round < 60; ++round) {
    std::string map = round % 2 == 0 ? dos : unix_ends;
    map.insert(draw() % map.size(), 1, draw() % 3 == 0 ? '\x1a' : '\r');
    const std::string& group = names[draw() % names.size()];
    SCOPED_TRACE(testing::Message() << "round " << round << ", " << group);
    both(map, group);
    if (HasFailure()) return;
  }
}

// No bytes at all, as a view that points nowhere: the search hands over
// from the start without touching them.
TEST(MapScan, AViewOfNoBytes) {
  const tolvan::MapScan scan = tolvan::scan_map(std::string_view(), tolvan::WantedGroup("misc.test"));
  EXPECT_FALSE(scan.found);
  EXPECT_EQ(scan.resume, 0U);
}

TEST_F(MapScanTest, MissingMap) {
  const Lookup l = fast("misc.test");
  EXPECT_EQ(l, by_lines("misc.test"));
  EXPECT_EQ(l, (Lookup{"NONE", "Could not open " + dir.path() +
                                   "NEWS.LST, not posting articles from\nnewsgroup misc.test.\n"}));
}

// Reading a file linked to this memory of the process fails with EIO (its
// first page is never mapped), as a failing disk would, even for root.
TEST_F(MapScanTest, ReadErrorStops) {
  char probe;
  const int fd = ::open("/proc/self/mem", O_RDONLY);
  const bool fails = fd >= 0 && ::read(fd, &probe, 1) < 0;
  if (fd >= 0) ::close(fd);
  if (!fails || ::symlink("/proc/self/mem", (dir / "NEWS.LST").c_str()) != 0)
    GTEST_SKIP() << "no /proc/self/mem";
  for (int how = 0; how < 3; ++how) {
    try {
      (void)(how == 0 ? tolvan::find_subtype_by_lines(test_support::plain_names(), dir.path(), "misc.test")
             : how == 1
                 ? tolvan::find_subtype(test_support::plain_names(), dir.path(), "misc.test", memo)
                 : tolvan::find_subtype(test_support::plain_names(), dir.path(), "misc.test", bypassed));
      ADD_FAILURE() << "no stop";
    } catch (const drell::FatalError& e) {
      EXPECT_EQ(e.message, "Could not read " + dir.path() + "NEWS.LST, exiting.\n");
    }
  }
}

}  // namespace
