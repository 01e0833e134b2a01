// The TMPn.$$$ rule: candidate directories and taken names.
#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/support/failing_calls.h"
#include "tests/support/test_support.h"
#include "tolvan/temp_name.h"

namespace {

using test_support::file_exists;
using test_support::read_file;
using test_support::write_file;

TEST(TempName, Candidates) {
  using Names = std::vector<std::string>;
  EXPECT_EQ(tolvan::temp_candidates(std::nullopt, "T/"), (Names{"T/", ""}));
  EXPECT_EQ(tolvan::temp_candidates(std::string("E"), "T/"), (Names{"E", "T/", ""}));
  EXPECT_EQ(tolvan::temp_candidates(std::string(""), "T/"), (Names{"", "T/", ""}));
}

// A name from a fresh look at the candidates.
tolvan::TempFile made_in(const std::vector<std::string>& candidates) {
  return tolvan::TempNames().create(test_support::plain_names(), candidates);
}

TEST(TempName, TakenNamesAreNeverOverwritten) {
  test_support::TempDir dir;
  write_file(dir / "TMP0.$$$", "zero");
  write_file(dir / "tmp1.$$$", "one");  // taken in another letter case
  auto t = made_in({dir.path()});
  ASSERT_TRUE(t.writer);
  EXPECT_EQ(t.name, dir / "TMP2.$$$");
  EXPECT_TRUE(t.writer->write("a\n") && t.writer->close());
  EXPECT_EQ(read_file(dir / "TMP2.$$$"), "a\r\n");
  EXPECT_EQ(read_file(dir / "TMP0.$$$"), "zero");
  EXPECT_EQ(read_file(dir / "tmp1.$$$"), "one");
}

// Numbers of every width are written in decimal without leading zeros,
// in the name as built and in the host path.
TEST(TempNames, NumbersOfEveryWidth) {
  test_support::TempDir dir;
  for (int n = 0; n < 100; ++n) {
    if (n != 7 && n != 10 && n != 42) write_file(dir / ("TMP" + std::to_string(n) + ".$$$"), "");
  }
  tolvan::TempNames names;
  for (const char* expected : {"TMP7.$$$", "TMP10.$$$", "TMP42.$$$", "TMP100.$$$", "TMP101.$$$"}) {
    const tolvan::TempFile t = names.create(test_support::plain_names(), {dir.path()});
    ASSERT_TRUE(t.writer) << expected;
    EXPECT_EQ(t.name, dir / expected);
    EXPECT_EQ(t.host, dir / expected);
    EXPECT_TRUE(file_exists(dir / expected));
  }
}

// The run's names follow the rule exactly: the lowest number under which
// no file exists in any letter case, whatever the run took and freed.
TEST(TempNames, TheLowestFreeNameAsTheRuleGivesIt) {
  test_support::TempDir dir;
  write_file(dir / "TMP0.$$$", "zero");
  write_file(dir / "tmp1.$$$", "one");        // taken in another letter case
  write_file(dir / "TMP01.$$$", "other");     // not a name of the rule
  test_support::make_dirs(dir / "TMP3.$$$");  // taken by a directory
  test_support::FailingCalls calls;
  dos::NameResolver resolver(calls, true);
  tolvan::TempNames names;
  auto made = [&](const char* expected) {
    auto t = names.create(resolver, {dir.path()});
    EXPECT_TRUE(t.writer) << expected;
    if (t.writer) {
      EXPECT_TRUE(t.writer->close());
    }
    EXPECT_EQ(t.name, dir / expected);
    EXPECT_EQ(t.host, dir / expected);
    EXPECT_TRUE(file_exists(dir / expected));
    return t;
  };
  auto a = made("TMP2.$$$");
  names.remove(calls, a);  // posted and deleted: the name is free again
  EXPECT_FALSE(file_exists(dir / "TMP2.$$$"));
  made("TMP2.$$$");  // left standing, as a body too big is
  auto b = made("TMP4.$$$");
  write_file(dir / "TMP5.$$$", "another program's");  // taken behind the run's back
  made("TMP6.$$$");
  EXPECT_EQ(read_file(dir / "TMP5.$$$"), "another program's");
  names.remove(calls, b);
  made("TMP4.$$$");  // the lowest free again
  made("TMP7.$$$");
  ::unlink((dir / "TMP0.$$$").c_str());
  made("TMP8.$$$");  // what others remove is seen at the next fresh look
  names.forget();
  made("TMP0.$$$");
}

// An article file is deleted where it was made, never looked up again:
// once another program has deleted it and made the name in another letter
// case, that file stays, and its name stays taken.
TEST(TempNames, RemoveDeletesOnlyTheFileItMade) {
  test_support::TempDir dir;
  test_support::FailingCalls calls;
  dos::NameResolver resolver(calls, true);
  tolvan::TempNames names;
  auto t = names.create(resolver, {dir.path()});
  ASSERT_TRUE(t.writer);
  EXPECT_TRUE(t.writer->close());
  EXPECT_EQ(t.host, dir / "TMP0.$$$");
  ::unlink(t.host.c_str());
  write_file(dir / "tmp0.$$$", "another program's");
  names.remove(calls, t);
  EXPECT_EQ(read_file(dir / "tmp0.$$$"), "another program's");
  auto next = names.create(resolver, {dir.path()});
  ASSERT_TRUE(next.writer);
  EXPECT_TRUE(next.writer->close());
  EXPECT_EQ(next.name, dir / "TMP1.$$$");
  names.remove(calls, next);
  EXPECT_FALSE(file_exists(dir / "TMP1.$$$"));
  EXPECT_EQ(names.create(resolver, {dir.path()}).name, dir / "TMP1.$$$");  // freed by the run itself
}

TEST(TempNames, EachCandidateKeepsItsOwnNames) {
  test_support::TempDir dir;
  test_support::make_dirs(dir / "env");
  test_support::make_dirs(dir / "t");
  write_file(dir / "t/TMP0.$$$", "");
  test_support::FailingCalls calls;
  dos::NameResolver resolver(calls, true);
  tolvan::TempNames names;
  auto first = names.create(resolver, {dir / "missing", dir / "t"});
  EXPECT_EQ(first.name, dir / "t\\TMP1.$$$");
  auto second = names.create(resolver, {dir / "ENV", dir / "t"});  // TMP spelled in capitals
  EXPECT_EQ(second.name, dir / "ENV\\TMP0.$$$");
  EXPECT_EQ(second.host, dir / "env/TMP0.$$$");
  EXPECT_TRUE(file_exists(dir / "env/TMP0.$$$"));
  EXPECT_EQ(names.create(resolver, {dir / "t"}).name, dir / "t\\TMP2.$$$");
}

// Where the directory cannot be read, the names are tried one by one by
// exclusive creates.
TEST(TempName, ADirectoryThatCannotBeListedIsTriedNameByName) {
  test_support::TempDir dir;
  write_file(dir / "TMP0.$$$", "zero");
  write_file(dir / "TMP1.$$$", "one");
  test_support::FailingCalls calls;
  calls.fail_opendir = true;
  dos::NameResolver resolver(calls, true);
  auto t = tolvan::TempNames().create(resolver, {dir.path()});
  ASSERT_TRUE(t.writer);
  EXPECT_TRUE(t.writer->close());
  EXPECT_EQ(t.name, dir / "TMP2.$$$");
  EXPECT_EQ(t.host, dir / "TMP2.$$$");
  EXPECT_EQ(read_file(dir / "TMP0.$$$"), "zero");
}

TEST(TempName, DirectoryWithoutFilesIsPassedOver) {
  test_support::TempDir dir;
  test_support::make_dirs(dir / "t");
  auto t = made_in({dir / "missing", dir / "t"});
  ASSERT_TRUE(t.writer);
  EXPECT_EQ(t.name, dir / "t\\TMP0.$$$");
  EXPECT_TRUE(file_exists(dir / "t/TMP0.$$$"));
}

TEST(TempName, NoNameAnywhere) {
  test_support::TempDir dir;
  auto t = made_in({dir / "gone/", dir / "missing"});
  EXPECT_FALSE(t.writer);
  EXPECT_EQ(t.name, dir / "missing\\TMP0.$$$");
}

}  // namespace
