#include "platform/dos_entry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "tests/support/failing_calls.h"
#include "tests/support/test_support.h"

namespace {

using test_support::make_dirs;
using test_support::TempDir;
using test_support::write_file;

std::string describe(const dos::Entry& e) {
  return (e.found ? "found " : "none ") + e.name + (e.directory ? " (directory)" : "");
}

void expect_entry(const std::string& dir, const std::string& component, const dos::Entry& expected) {
  dos::SystemFileCalls calls;
  EXPECT_EQ(describe(dos::find_entry(calls, dir, component)), describe(expected)) << component;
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
  ASSERT_EQ(::symlink("net", (d + "link").c_str()), 0);
  ASSERT_EQ(::symlink("nowhere", (d + "dangling").c_str()), 0);
  ASSERT_EQ(::symlink("p28.net", (d + "tofile").c_str()), 0);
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
    dos::Entry expected;
    expected.name = "NET";
    expect_entry(d, "NET", expected);
  }
}

TEST(FindEntry, TheCurrentDirectoryIsTheEmptyDirectory) {
  TempDir dir;
  write_file(dir / "tamb.ini", "");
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
  EXPECT_EQ(describe(dos::find_entry(calls, dir / "net/", "P1.NET")), "none P1.NET");
  calls.fail_opendir = false;
  EXPECT_EQ(describe(dos::find_entry(calls, dir / "net/", "P1.NET")), "found p1.net");
}

}  // namespace
