/*
 * Checks dos::wildcard_match on plain strings, then dos::DirSearch on real directories. A search
 * takes a DOS name whose last part is the pattern, and next() hands out one matching name at a
 * time until it returns false. The tests settle which entries count, their order, and how a
 * directory that cannot be read differs from one that is missing.
 */
#include "platform/dir_search.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/failing_calls.h"
#include "tests/support/test_support.h"

namespace {

using test_support::make_dirs;
using test_support::TempDir;
using test_support::write_file;

// Drains a search into a list. A failed search and one without matches both come back empty here,
// so a test that must tell them apart asks failed() itself.
std::vector<std::string> found(const std::string& pattern) {
  dos::DirSearch search(test_support::plain_names(), pattern);
  std::vector<std::string> names;
  std::string name;
  while (search.next(name)) names.push_back(name);
  return names;
}

using Names = std::vector<std::string>;

TEST(WildcardMatch, StarAndQuestionMarkIgnoringCase) {
  // The dot is an ordinary character, so "*.DAT" refuses "adat". A star may stand for nothing, as
  // in ".DAT", while a question mark takes exactly one character.
  struct {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.DAT", "d.dat", true},
      {"*.DAT", "A.DAT", true},
      {"*.DAT", ".DAT", true},
      {"*.DAT", "a.dat.bak", false},
      {"*.DAT", "adat", false},
      {"*", "", true},
      {"*", "anything.at.all", true},
      {"?", "", false},
      {"?", "x", true},
      {"?.DAT", "xy.DAT", false},
      {"D*.*", "D.X", true},
      {"*A*B*", "xxAyyBzz", true},
      {"*A*B*", "xxByyAzz", false},
      {"**.dat", "q.DAT", true},
      {"P28.NET", "p28.net", true},
      {"P28.NET", "p28.ne", false},
      {"", "", true},
      {"", "a", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dos::wildcard_match(c.pattern, c.name), c.match) << c.pattern << " ~ " << c.name;
  }
}

TEST(DirSearch, OrdinaryFilesInByteOrderHiddenAndDirectoriesPassedOver) {
  TempDir dir;
  write_file(dir / "spool/b.dat", "");
  write_file(dir / "spool/A.DAT", "");
  write_file(dir / "spool/c.Dat", "");
  write_file(dir / "spool/a.xqt", "");
  write_file(dir / "spool/.h.dat", "");
  make_dirs(dir / "spool/sub.dat");
  write_file(dir / "target", "");
  // A link counts as what it points to: the one to a file is found, while those to a directory and
  // to nothing are passed over, as is the fifo.
  ASSERT_EQ(::symlink((dir / "target").c_str(), (dir / "spool/link.dat").c_str()), 0);
  ASSERT_EQ(::symlink((dir / "spool/sub.dat").c_str(), (dir / "spool/dirlink.dat").c_str()), 0);
  ASSERT_EQ(::symlink((dir / "gone").c_str(), (dir / "spool/dangling.dat").c_str()), 0);
  ASSERT_EQ(::mkfifo((dir / "spool/fifo.dat").c_str(), 0644), 0);

  // Byte order puts capitals first: 'A' is 0x41 and 'b' is 0x62.
  Names expect{"A.DAT", "b.dat", "c.Dat", "link.dat"};
  EXPECT_EQ(found(dir / "spool/*.DAT"), expect);
  // The directory part resolves as any DOS name.
  EXPECT_EQ(found(dir / "SPOOL\\*.dat"), expect);
  EXPECT_EQ(found(dir / "SPOOL/?.DAT"), (Names{"A.DAT", "b.dat", "c.Dat"}));
  EXPECT_EQ(found(dir / "SPOOL/A.*"), (Names{"A.DAT", "a.xqt"}));
}

TEST(DirSearch, NameHoldingABackslashIsPassedOver) {
  // Built into a full name, such a name would reach outside the directory.
  TempDir dir;
  // With its backslashes read as separators, the planted name becomes spool/a/../../victim.dat,
  // which is victim.dat at the top. The directory spool/a has to exist for that path to lead
  // there.
  make_dirs(dir / "spool/a");
  write_file(dir / "victim.dat", "");
  write_file(dir / "spool/a\\..\\..\\victim.dat", "");
  write_file(dir / "spool/ok.dat", "");
  write_file(dir / "spool/A\\b.dat", "");
  EXPECT_EQ(found(dir / "spool/*.DAT"), (Names{"ok.dat"}));
  // next_any yields them too, in their byte order, for a caller that says so.
  dos::DirSearch search(test_support::plain_names(), dir / "spool/*.DAT");
  Names all;
  std::string name;
  while (search.next_any(name)) all.push_back(name);
  EXPECT_EQ(all, (Names{"A\\b.dat", "a\\..\\..\\victim.dat", "ok.dat"}));
}

TEST(DirSearch, DirectoryThatCannotBeReadFailsAMissingOneDoesNot) {
  TempDir dir;
  write_file(dir / "spool/a.dat", "");
  write_file(dir / "file", "");
  test_support::FailingCalls calls;
  // The directory exists and holds a match, so only the refused opendir can make this search fail.
  calls.fail_opendir = true;
  dos::DirSearch refused(calls.names, dir / "SPOOL/*.DAT");
  std::string name;
  EXPECT_TRUE(refused.failed());
  EXPECT_FALSE(refused.next(name));
  // A missing directory, or a file in the place of one, is an empty search and no failure.
  for (const std::string& missing : {dir / "nospool/*.DAT", dir / "file/*.DAT"}) {
    dos::DirSearch search(test_support::plain_names(), missing);
    EXPECT_FALSE(search.failed()) << missing;
    EXPECT_FALSE(search.next(name)) << missing;
  }
  EXPECT_FALSE(dos::DirSearch(test_support::plain_names(), dir / "spool/*.DAT").failed());
}

TEST(DirSearch, FileGoneBeforeItsTurnIsPassedOver) {
  TempDir dir;
  write_file(dir / "a.dat", "");
  write_file(dir / "b.dat", "");
  write_file(dir / "c.dat", "");
  dos::DirSearch search(test_support::plain_names(), dir / "*.DAT");
  std::string name;
  ASSERT_TRUE(search.next(name));
  EXPECT_EQ(name, "a.dat");
  // b.dat was there when the search began, so next() has to notice at its turn that it is gone.
  ASSERT_EQ(::unlink((dir / "b.dat").c_str()), 0);
  write_file(dir / "bb.dat", "");  // made after the search began: not seen
  ASSERT_TRUE(search.next(name));
  EXPECT_EQ(name, "c.dat");
  EXPECT_FALSE(search.next(name));
}

TEST(DirSearch, MissingDirectoryYieldsNothing) {
  TempDir dir;
  EXPECT_EQ(found(dir / "NOPE/*.DAT"), Names{});
  write_file(dir / "file", "");
  EXPECT_EQ(found(dir / "FILE/*"), Names{});
}

TEST(DirSearch, PatternWithoutDirectorySearchesTheCurrentDirectory) {
  TempDir dir;
  write_file(dir / "x.dat", "");
  Names names;
  {
    // The braces end the life of this object before the result is checked.
    test_support::InDirectory in(dir.path());
    names = found("*.DAT");
  }
  EXPECT_EQ(names, Names{"x.dat"});
}

}  // namespace
