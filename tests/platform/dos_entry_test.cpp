/*
 * Checks the lookup of one name component in one directory, which can be done by reading the
 * directory or by trying spellings. Both ways, and find_entry above them, must give the same
 * dos::Entry. Cases written by hand go through expect_entry, which compares all of them with a
 * known answer; the last test compares the two ways with each other on generated directories, then
 * compares whole names through dos::NameResolver. Directories are given with their closing slash,
 * or as an empty string for the current one.
 */
#include "platform/dos_entry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <string>
#include <vector>

#include "platform/dos_name.h"
#include "tests/support/failing_calls.h"
#include "tests/support/test_support.h"

namespace {

using test_support::make_dirs;
using test_support::TempDir;
using test_support::write_file;

// Puts all three fields into one text, so that a single comparison covers them and a failure shows
// them.
std::string describe(const dos::Entry& e) {
  return (e.found ? "found " : "none ") + e.name + (e.directory ? " (directory)" : "");
}

// Both ways, and find_entry plain or not, give `expected`.
void expect_entry(const std::string& dir, const std::string& component, const dos::Entry& expected) {
  dos::SystemFileCalls calls;
  dos::Entry by_spellings;
  // The return value says whether the spellings gave an answer at all; the answer itself, found or
  // not, goes into by_spellings. A failed ASSERT leaves only this helper, and the calling test
  // goes on.
  ASSERT_TRUE(dos::entry_by_spellings(calls, dir, component, by_spellings)) << component;
  EXPECT_EQ(describe(dos::entry_by_reading(calls, dir, component)), describe(expected))
      << "reading, " << component;
  EXPECT_EQ(describe(by_spellings), describe(expected)) << "spellings, " << component;
  for (bool plain : {false, true}) {
    EXPECT_EQ(describe(dos::find_entry(calls, dir, component, plain)), describe(expected)) << component;
  }
}

TEST(FindEntry, ExactSpellingFirstThenFirstInByteOrder) {
  TempDir dir;
  const std::string d = dir / "d/";
  for (const char* name :
       {"abc", "ABC", "Abc", "x1-y", "p28.net", "a[b", "A{c", "\xc3\xa9t\xc3\xa9", "123"}) {
    write_file(d + name, "");
  }
  make_dirs(d + "net");
  make_dirs(d + "Sub");
  // The target is relative to the directory of the link, so this one leads to d/net.
  ASSERT_EQ(::symlink("net", (d + "link").c_str()), 0);
  ASSERT_EQ(::symlink("nowhere", (d + "dangling").c_str()), 0);
  ASSERT_EQ(::symlink("p28.net", (d + "tofile").c_str()), 0);
  // A miss gives back the component as it was asked for. '[' (0x5b) and '{' (0x7b) differ in the
  // same 0x20 bit as the two cases of a letter, and so do the last bytes of the accented pair;
  // folding that bit without checking for a letter would make "A{B" match "a[b".
  struct {
    std::string component;
    bool found;
    std::string name;
    bool directory;
  } cases[] = {
      {"abc", true, "abc", false},
      {"Abc", true, "Abc", false},
      {"aBC", true, "ABC", false},  // 'A' < 'a'
      {"abC", true, "ABC", false},
      {"X1-Y", true, "x1-y", false},
      {"X1_Y", false, "X1_Y", false},  // no letter: compared exactly
      {"P28.NET", true, "p28.net", false},
      {"A{B", false, "A{B", false},  // '[' and '{' are no letters
      {"a{C", true, "A{c", false},
      {"\xc3\x89T\xc3\x89", false, "\xc3\x89T\xc3\x89", false},  // only ASCII letters have a case
      {"\xc3\xa9T\xc3\xa9", true, "\xc3\xa9t\xc3\xa9", false},
      {"123", true, "123", false},
      {"NET", true, "net", true},
      {"sub", true, "Sub", true},
      {"LINK", true, "link", true},  // a link counts as what it points to
      {"DANGLING", true, "dangling", false},
      {"TOFILE", true, "tofile", false},
      {"P1.NET", false, "P1.NET", false},
      {"ABCD", false, "ABCD", false},
      {"AB", false, "AB", false},
      {".", true, ".", true},
      {"", false, "", false},
  };
  for (const auto& c : cases) {
    dos::Entry expected;
    expected.found = c.found;
    expected.name = c.name;
    expected.directory = c.directory;
    expect_entry(d, c.component, expected);
  }
}

TEST(FindEntry, AMissingOrUnreadableDirectoryHoldsNoMatch) {
  TempDir dir;
  write_file(dir / "file", "");
  for (const std::string& d : {dir / "missing/", dir / "file/"}) {
    // Only the name is set, as a fresh Entry must already say not found and no directory.
    dos::Entry expected;
    expected.name = "NET";
    expect_entry(d, "NET", expected);
  }
}

TEST(FindEntry, TheCurrentDirectoryIsTheEmptyDirectory) {
  TempDir dir;
  write_file(dir / "tamb.ini", "");
  // Declared after dir and so destroyed before it: the process is done with the directory before
  // the TempDir goes.
  test_support::InDirectory in(dir.path());
  dos::Entry expected;
  expected.found = true;
  expected.name = "tamb.ini";
  expect_entry("", "TAMB.INI", expected);
}

// A directory that cannot be listed holds no match, as one that is missing.
TEST(FindEntry, ADirectoryThatCannotBeListedHoldsNoMatch) {
  TempDir dir;
  write_file(dir / "net/p1.net", "");
  test_support::FailingCalls calls;
  calls.fail_opendir = true;
  EXPECT_EQ(describe(dos::find_entry(calls, dir / "net/", "P1.NET", true)), "none P1.NET");
  // The same calls object is used again, so the earlier refusal must not be remembered as an
  // answer.
  calls.fail_opendir = false;
  EXPECT_EQ(describe(dos::find_entry(calls, dir / "net/", "P1.NET", true)), "found p1.net");
}

// Generated directories full of names that clash ignoring case (files,
// directories, links), looked up by generated components: the reading and
// the spellings agree on every one, and so does resolving whole names.
TEST(FindEntry, ReadingAndSpellingsAgreeOnGeneratedDirectories) {
  // Few characters and short names make clashes frequent. The letters come in both cases, and '['
  // and '{' differ by the case bit without being letters.
  const std::string alphabet = "aAbBzZ1._-[{";
  for (unsigned seed = 1; seed <= 40; ++seed) {
    std::mt19937 rng(seed);
    // Gives 0 to n - 1; n must not be 0, which is why made.empty() is tested before picking from
    // it below.
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
    auto random_name = [&] {
      std::string s;
      const std::size_t len = 1 + pick(4);
      for (std::size_t i = 0; i < len; ++i) s.push_back(alphabet[pick(alphabet.size())]);
      return s;
    };
    TempDir dir;
    dos::SystemFileCalls calls;
    const std::string d = dir / "g/";
    make_dirs(d);
    std::vector<std::string> made;
    const std::size_t entries = pick(60);
    for (std::size_t i = 0; i < entries; ++i) {
      const std::string name = random_name();
      const std::string path = d + name;
      struct stat st;
      // lstat sees a dangling link as an entry too, so a name already taken by one is skipped and
      // not written through.
      if (name == "." || name == ".." || ::lstat(path.c_str(), &st) == 0) continue;
      switch (pick(4)) {
        case 0:
          ::mkdir(path.c_str(), 0755);
          break;
        // "." makes a link to the generated directory itself, which counts as a directory;
        // "nowhere" makes a dangling one.
        case 1:
          (void)::symlink(pick(2) ? "." : "nowhere", path.c_str());
          break;
        default:
          write_file(path, "");
      }
      made.push_back(name);
    }
    for (int probe = 0; probe < 60; ++probe) {
      std::string component = random_name();
      if (!made.empty() && pick(2)) {
        // A made name in another spelling.
        component = made[pick(made.size())];
        // Flips the case of about half the letters: 'a' (0x61) ^ 0x20 is 'A' (0x41). Other
        // characters are XORed with 0 and stay.
        for (char& c : component) {
          if (pick(2))
            c = static_cast<char>(c ^ ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ? 0x20 : 0));
        }
      }
      const dos::Entry by_reading = dos::entry_by_reading(calls, d, component);
      dos::Entry by_spellings;
      ASSERT_TRUE(dos::entry_by_spellings(calls, d, component, by_spellings));
      ASSERT_EQ(describe(by_spellings), describe(by_reading)) << "seed " << seed << ", " << component;
      // Whole names through the directory, by a plain resolver and by one
      // that is not.
      dos::NameResolver remembering(calls, true), plain(calls, false);
      // "G" has to resolve to "g", and the added "/X" puts the component in the middle of the
      // name, where it is looked up as a directory.
      const std::string name = dir / "G/" + component + "/X";
      ASSERT_EQ(remembering.resolve(name), plain.resolve(name)) << "seed " << seed << ", " << component;
    }
  }
}

}  // namespace
