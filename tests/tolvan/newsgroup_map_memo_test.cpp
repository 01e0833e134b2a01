// The searches remembered for a run against searches worked out afresh:
// after every edit of the map, at every lookup, the same answer as a fresh
// search of the bytes read, and through the file the same subtype and
// messages as the lookup line by line.
#include "tolvan/newsgroup_map_memo.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <random>
#include <string>
#include <vector>

#include "tests/support/failing_calls.h"
#include "tests/support/map_lookup.h"
#include "tests/support/news_map_sample.h"
#include "tests/support/test_support.h"
#include "tolvan/newsgroup_map.h"
#include "tolvan/newsgroup_map_scan.h"

namespace {

// The memo's answer for `bytes` is the fresh search's: found or not alike,
// the same subtype, the same place to resume.
void expect_fresh(tolvan::MapMemo& memo, const std::string& bytes, const std::string& group) {
  const tolvan::MapScan got = memo.scan(bytes, group);
  const tolvan::MapScan want = tolvan::scan_map(bytes, tolvan::WantedGroup(group));
  SCOPED_TRACE(testing::Message() << "map " << testing::PrintToString(bytes.substr(0, 300)) << " ("
                                  << bytes.size() << " bytes), newsgroup " << testing::PrintToString(group));
  ASSERT_EQ(got.found, want.found);
  if (want.found) {
    EXPECT_EQ(got.subtype, want.subtype);
  } else {
    EXPECT_EQ(got.resume, want.resume);
  }
}

std::string without_crs(const std::string& dos) {
  std::string unix_ends;
  for (char c : dos) {
    if (c != '\r') unix_ends += c;
  }
  return unix_ends;
}

// A map of `count` entries "N grp.M" with DOS line ends.
std::string numbered_map(int count) {
  std::string map = "; numbered\r\n";
  for (int i = 0; i < count; ++i) map += std::to_string(i) + " grp." + std::to_string(i) + ".x ; n\r\n";
  return map;
}

// The edits that matter to what a remembered scan depends on, each made to
// the map between two lookups of the same newsgroup.
struct EditCase {
  const char* what;
  std::string group;
  std::string (*edit)(std::string map);
};

// Where "grp.7.x" is served in a numbered map: its line, the end of its
// newsgroup.
std::size_t entry_line(const std::string& m) { return m.find("7 grp.7.x"); }
std::size_t entry_end(const std::string& m) { return m.find("grp.7.x") + 7; }

const EditCase kEdits[] = {
    {"nothing changed", "grp.7.x", [](std::string m) { return m; }},
    {"a byte changed before the entry", "grp.7.x",
     [](std::string m) {
       m[entry_line(m) - 5] = 'Q';
       return m;
     }},
    {"the entry's subtype changed", "grp.7.x",
     [](std::string m) {
       m[entry_line(m)] = '9';
       return m;
     }},
    {"the entry's last byte changed", "grp.7.x",
     [](std::string m) {
       m[entry_end(m) - 1] = 'y';
       return m;
     }},
    {"the byte after the newsgroup changed", "grp.7.x",
     [](std::string m) {
       m[entry_end(m)] = 'y';
       return m;
     }},
    {"a byte changed after the entry's line", "grp.7.x",
     [](std::string m) {
       m[m.size() - 3] = 'Q';
       return m;
     }},
    {"a byte changed where no entry serves", "grp.77",
     [](std::string m) {
       m[m.size() - 3] = 'Q';
       return m;
     }},
    {"cut just after the newsgroup", "grp.7.x", [](std::string m) { return m.substr(0, entry_end(m)); }},
    {"cut one byte short of it", "grp.7.x", [](std::string m) { return m.substr(0, entry_end(m) - 1); }},
    {"grown by a line", "grp.7.x", [](std::string m) { return m + "5 grp.7.x\r\n"; }},
    {"grown by the entry looked for", "grp.77", [](std::string m) { return m + "5 grp.77\r\n"; }},
    {"shrunk by a byte", "grp.77", [](std::string m) { return m.substr(0, m.size() - 1); }},
    {"emptied", "grp.7.x", [](std::string) { return std::string(); }},
    {"a Ctrl-Z before the entry", "grp.7.x",
     [](std::string m) { return m.insert(entry_line(m) - 2, "\x1a"); }},
    {"a stray CR in the entry's line", "grp.7.x",
     [](std::string m) { return m.insert(entry_line(m) + 1, "\r"); }},
    {"a stray CR after the entry", "grp.7.x", [](std::string m) { return m.insert(entry_end(m) + 2, "\r"); }},
    {"the subtype made too long", "grp.7.x",
     [](std::string m) { return m.insert(entry_line(m), "1234567"); }},
    {"the entry's line made longer than a read", "grp.7.x",
     [](std::string m) { return m.insert(entry_line(m), std::string(300, 'L')); }},
    {"a line longer than a read before the entry", "grp.7.x",
     [](std::string m) { return m.insert(entry_line(m) - 2, std::string(300, 'L')); }},
};

// Each edit between two lookups of the same newsgroup, with DOS and Unix
// line ends, and with the newsgroup looked up in another letter case.
TEST(MapMemo, EditsBetweenTwoLookups) {
  for (bool dos : {true, false}) {
    for (const EditCase& c : kEdits) {
      for (bool upper : {false, true}) {
        SCOPED_TRACE(testing::Message() << c.what << (dos ? ", DOS" : ", Unix") << (upper ? ", upper" : ""));
        std::string group = c.group;
        if (upper) {
          for (char& ch : group) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        }
        tolvan::MapMemo memo;
        const std::string before = dos ? numbered_map(20) : without_crs(numbered_map(20));
        expect_fresh(memo, before, group);
        expect_fresh(memo, before, "grp.3.x");
        expect_fresh(memo, std::string(before), group);  // the same bytes in another buffer
        const std::string after = c.edit(before);
        expect_fresh(memo, after, group);
        expect_fresh(memo, after, "grp.3.x");
        expect_fresh(memo, before, group);  // and back
        if (HasFailure()) return;
      }
    }
  }
}

// Past the names it may hold, the memo forgets and goes on answering; long
// names and bytes longer than one read of the map are answered alike.
TEST(MapMemo, ForgetsPastItsLimit) {
  tolvan::MapMemo memo;
  const std::string map = numbered_map(50);
  for (std::size_t i = 0; i < 2 * tolvan::MapMemo::kMaxNames + 100; ++i) {
    expect_fresh(memo, map, "grp." + std::to_string(i % 60 == 0 ? i % 50 : i));
    if (HasFailure()) return;
  }
  for (int round = 0; round < 2; ++round) {
    expect_fresh(memo, map, std::string(70000, 'g'));
    expect_fresh(memo, map, "grp.7.x");
  }
  // Edited at their end, the answer follows them.
  for (std::size_t size : {65535U, 65536U, 65537U, 200000U}) {
    SCOPED_TRACE(size);
    std::string big = map;
    big.resize(size, ';');
    for (int round = 0; round < 2; ++round) {
      expect_fresh(memo, big, "grp.7.x");
      expect_fresh(memo, big, "grp.77");
      big.back() = '\n';
      big += "9 grp.77\n";
      big.erase(0, 10);
    }
  }
}

// One byte edited, put in or taken out.
std::string edited(std::mt19937& draw, std::string map, std::size_t near) {
  static const char kBytes[] = {'\r', '\n', '\x1a', ' ', ';', '\0', 'x', 'G', '7', '.'};
  const std::size_t spread = draw() % 2 == 0 ? 3 : 40;
  const std::size_t at = map.empty() ? 0 : (near + draw() % spread + map.size() - spread / 2) % map.size();
  switch (draw() % 3) {
    case 0:
      if (!map.empty()) map[at] = kBytes[draw() % sizeof kBytes];
      break;
    case 1:
      map.insert(at, 1, kBytes[draw() % sizeof kBytes]);
      break;
    default:
      if (!map.empty()) map.erase(at, 1);
  }
  return map;
}

// A long run of lookups against maps that change now and then: by a byte
// near the entry last found (before, in or after it), by lines added or
// taken away, cut short, emptied, or put back as they were; each lookup's
// answer is the fresh scan's.
TEST(MapMemo, AgreesWithFreshScansOverEditedMaps) {
  std::mt19937 draw(20261223);
  const std::vector<std::string> bases = {test_support::news_map_sample(),
                                          without_crs(test_support::news_map_sample()), numbered_map(400),
                                          without_crs(numbered_map(30))};
  std::vector<std::string> names = test_support::news_map_groups();
  for (const std::string& g : test_support::news_map_strangers()) names.push_back(g);
  for (int i = 0; i < 420; i += 7) names.push_back("grp." + std::to_string(i) + ".x");
  names.push_back("");
  names.push_back("grp.1\r");
  names.push_back("COMP.LANG.C");
  tolvan::MapMemo memo;
  std::string map = bases[0];
  std::string last = names[0];
  std::size_t near = 0;
  for (int step = 0; step < 20000; ++step) {
    switch (draw() % 16) {
      case 0:
        map = bases[draw() % bases.size()];
        break;
      case 1:
      case 2:
      case 3:
        map = edited(draw, map, near);
        break;
      case 4:
        map.append(std::to_string(draw() % 100))
            .append(" grp.")
            .append(std::to_string(draw() % 30))
            .append("\r\n");
        break;
      case 5:
        map.resize(map.size() - std::min<std::size_t>(map.size(), draw() % 200));
        break;
      case 6:
        if (draw() % 20 == 0) map.clear();
        break;
      case 7:
        if (near < map.size()) map.insert(near - std::min<std::size_t>(near, draw() % 12), "TOOLONG8");
        break;
      default:
        break;  // most lookups read the bytes the one before read
    }
    // Half the lookups are of the newsgroup found last, as in a run.
    const std::string& group = draw() % 2 == 0 ? last : names[draw() % names.size()];
    expect_fresh(memo, map, group);
    const tolvan::MapScan scan = tolvan::scan_map(map, tolvan::WantedGroup(group));
    if (scan.found) {
      last = group;
      // Near the entry's start, or the end of its line.
      const auto at = static_cast<std::size_t>(scan.subtype.data() - map.data());
      near = draw() % 2 == 0 ? at : std::min(map.find('\n', at), map.size() - 1);
    }
    if (HasFailure()) {
      ADD_FAILURE() << "step " << step;
      return;
    }
  }
}

// Bypassed, the memo keeps nothing: every answer is a fresh search of the
// bytes given, its subtype a view into them, also for bytes and a name it
// saw just before; the run's memo answers those from what it kept.
TEST(MapMemo, BypassedSearchesEveryTimeAfresh) {
  const std::string map = numbered_map(20);
  for (bool bypassed : {false, true}) {
    SCOPED_TRACE(bypassed);
    tolvan::MapMemo memo(bypassed);
    for (int round = 0; round < 3; ++round) {
      const std::string bytes = map;  // the same bytes in a buffer of their own
      const tolvan::MapScan scan = memo.scan(bytes, "grp.7.x");
      ASSERT_TRUE(scan.found);
      EXPECT_EQ(scan.subtype, "7");
      const bool in_bytes =
          scan.subtype.data() >= bytes.data() && scan.subtype.data() < bytes.data() + bytes.size();
      EXPECT_EQ(in_bytes, bypassed || round == 0) << round;
    }
  }
}

// Through the file: a run of lookups by find_subtype with one memo for the
// run and the map written anew between some of them, each against the
// lookup line by line on the same file and the lookup with the memo
// bypassed.
class MemoLookups : public ::testing::Test {
 protected:
  void expect_both(const std::string& group) {
    const test_support::Lookup got = test_support::lookup(dir.path(), group, memo);
    EXPECT_EQ(got, test_support::lookup_by_lines(dir.path(), group)) << "newsgroup " << group;
    EXPECT_EQ(got, test_support::lookup(dir.path(), group, bypassed)) << "newsgroup " << group;
  }
  void write(const std::string& map) { test_support::write_file(dir / "NEWS.LST", map); }
  test_support::TempDir dir;
  tolvan::MapMemo memo;
  tolvan::MapMemo bypassed{true};
};

// A remembered entry whose subtype is too long is reported on every
// lookup, and one left to the lines is read line by line every time.
TEST_F(MemoLookups, EveryLookupPrintsAndReadsAsTheFirst) {
  const std::string too_long = "Subtype TOOLONG8 has too many characters, must be no more than 7.\n";
  write("TOOLONG8 misc.test\r\n" + std::string(300, 'x') + " misc.long\r\n" + numbered_map(3) +
        "4 misc.later\r\n");
  for (int round = 0; round < 3; ++round) {
    for (const char* group : {"misc.test", "misc.later", "misc.long", "grp.2.x", "misc.none"}) {
      expect_both(group);
      std::string subtype;
      const std::string out = test_support::printed(
          [&] { subtype = tolvan::find_subtype(test_support::plain_names(), dir.path(), group, memo); });
      if (std::string(group) == "misc.test") {
        EXPECT_EQ(out, too_long);
      } else if (std::string(group) == "misc.later") {
        EXPECT_EQ(subtype, "4");
      }
    }
  }
}

TEST_F(MemoLookups, AgreeWithTheLinesAsTheMapChanges) {
  std::mt19937 draw(1224);
  const std::string real = test_support::news_map_sample();
  // Bigger than one read, with lines longer than a read, entries beyond
  // the first read, and the entries of the real map after them.
  const std::string big = std::string(70000, 'L') + "\r\n" + numbered_map(100) + std::string(66000, ';') +
                          "\n7 grp.far\r\n" + real;
  const std::vector<std::string> bases = {real, without_crs(real), numbered_map(50), big, ""};
  std::vector<std::string> names = {"grp.7.x", "grp.far", "grp.12.x", "GRP.12.X", "grp.99.x", "grp.none"};
  for (const std::string& g : test_support::news_map_groups()) {
    if (draw() % 24 == 0) names.push_back(g);
  }
  std::string map = real;
  write(map);
  // The map changes before one lookup in seven or so: most lookups read
  // the bytes the one before read, and take a remembered search.
  for (int step = 0; step < 1500; ++step) {
    const unsigned what = draw() % 40;
    if (what == 0) {
      map = bases[draw() % bases.size()];
    } else if (what == 1 || what == 2) {
      map = edited(draw, map, draw() % (map.size() + 1));
    } else if (what == 3) {
      map.insert(draw() % (map.size() + 1), draw() % 2 == 0 ? "\x1a" : "\r");
    } else if (what == 4) {
      map = "12345678 grp.7.x\r\n" + map;  // a subtype too long, printed on every lookup
    }
    if (what == 5) {
      ::unlink((dir / "NEWS.LST").c_str());  // a map that fails to open
    } else if (what <= 4 || !test_support::file_exists(dir / "NEWS.LST")) {
      write(map);
    }
    expect_both(names[draw() % names.size()]);
    if (HasFailure()) {
      ADD_FAILURE() << "step " << step;
      return;
    }
  }
}

}  // namespace
