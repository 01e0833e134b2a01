// The TMPn.$$$ rule: candidate directories and taken names.
#include <gtest/gtest.h>
#include <unistd.h>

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

TEST(TempName, TakenNamesAreNeverOverwritten) {
  test_support::TempDir dir;
  write_file(dir / "TMP0.$$$", "zero");
  write_file(dir / "tmp1.$$$", "one");  // taken in another letter case
  auto t = tolvan::create_temp_file({dir.path()});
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
    const tolvan::TempFile t = names.create({dir.path()});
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
  tolvan::TempNames names;
  auto made = [&](const char* expected) {
    auto t = names.create({dir.path()});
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
  names.remove(a);  // posted and deleted: the name is free again
  EXPECT_FALSE(file_exists(dir / "TMP2.$$$"));
  made("TMP2.$$$");  // left standing, as a body too big is
  auto b = made("TMP4.$$$");
  write_file(dir / "TMP5.$$$", "another program's");  // taken behind the run's back
  made("TMP6.$$$");
  EXPECT_EQ(read_file(dir / "TMP5.$$$"), "another program's");
  names.remove(b);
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
  tolvan::TempNames names;
  auto t = names.create({dir.path()});
  ASSERT_TRUE(t.writer);
  EXPECT_TRUE(t.writer->close());
  EXPECT_EQ(t.host, dir / "TMP0.$$$");
  ::unlink(t.host.c_str());
  write_file(dir / "tmp0.$$$", "another program's");
  names.remove(t);
  EXPECT_EQ(read_file(dir / "tmp0.$$$"), "another program's");
  auto next = names.create({dir.path()});
  ASSERT_TRUE(next.writer);
  EXPECT_TRUE(next.writer->close());
  EXPECT_EQ(next.name, dir / "TMP1.$$$");
  names.remove(next);
  EXPECT_FALSE(file_exists(dir / "TMP1.$$$"));
  EXPECT_EQ(names.create({dir.path()}).name, dir / "TMP1.$$$");  // freed by the run itself
}

TEST(TempNames, EachCandidateKeepsItsOwnNames) {
  test_support::TempDir dir;
  test_support::make_dirs(dir / "env");
  test_support::make_dirs(dir / "t");
  write_file(dir / "t/TMP0.$$$", "");
  tolvan::TempNames names;
  auto first = names.create({dir / "missing", dir / "t"});
  EXPECT_EQ(first.name, dir / "t\\TMP1.$$$");
  auto second = names.create({dir / "ENV", dir / "t"});  // the directory in TMP spelled in capitals
  EXPECT_EQ(second.name, dir / "ENV\\TMP0.$$$");
  EXPECT_EQ(second.host, dir / "env/TMP0.$$$");
  EXPECT_TRUE(file_exists(dir / "env/TMP0.$$$"));
  EXPECT_EQ(names.create({dir / "t"}).name, dir / "t\\TMP2.$$$");
}

TEST(TempName, DirectoryWithoutFilesIsPassedOver) {
  test_support::TempDir dir;
  test_support::make_dirs(dir / "t");
  auto t = tolvan::create_temp_file({dir / "missing", dir / "t"});
  ASSERT_TRUE(t.writer);
  EXPECT_EQ(t.name, dir / "t\\TMP0.$$$");
  EXPECT_TRUE(file_exists(dir / "t/TMP0.$$$"));
}

TEST(TempName, NoNameAnywhere) {
  test_support::TempDir dir;
  auto t = tolvan::create_temp_file({dir / "gone/", dir / "missing"});
  EXPECT_FALSE(t.writer);
  EXPECT_EQ(t.name, dir / "missing\\TMP0.$$$");
}

// An article file reused from one create to the next (its texts keep their
// buffers) ends up as a fresh one would, through changed candidates and
// failures alike.
TEST(TempNames, AReusedFileGetsWhatAFreshOneGets) {
  test_support::TempDir fresh_dir, reused_dir;
  for (const auto* d : {&fresh_dir, &reused_dir}) {
    test_support::make_dirs(*d / "t");
    test_support::make_dirs(*d / "env");
    write_file(*d / "t/TMP0.$$$", "");
  }
  tolvan::TempNames fresh_names, reused_names;
  tolvan::TempFile reused;
  auto steps = [](const test_support::TempDir& d) {
    using Names = std::vector<std::string>;
    return std::vector<Names>{{d / "t"},
                              {d / "t"},
                              {d / "ENV", d / "t"},
                              {d / "missing", d / "gone/"},
                              {d / "t"},
                              {d / "missing", d / "env"}};
  };
  const auto fresh_steps = steps(fresh_dir), reused_steps = steps(reused_dir);
  for (std::size_t i = 0; i < fresh_steps.size(); ++i) {
    tolvan::TempFile f = fresh_names.create(fresh_steps[i]);
    reused_names.create(reused_steps[i], reused);
    auto local = [](const test_support::TempDir& d, const std::string& s) {
      return s.empty() ? s : s.substr(d.path().size());
    };
    EXPECT_EQ(local(reused_dir, reused.name), local(fresh_dir, f.name)) << i;
    EXPECT_EQ(local(reused_dir, reused.host), local(fresh_dir, f.host)) << i;
    EXPECT_EQ(local(reused_dir, reused.prefix), local(fresh_dir, f.prefix)) << i;
    EXPECT_EQ(reused.number, f.number) << i;
    EXPECT_EQ(static_cast<bool>(reused.writer), static_cast<bool>(f.writer)) << i;
    if (f.writer) {
      EXPECT_TRUE(f.writer->close());
    }
    if (reused.writer) {
      EXPECT_TRUE(reused.writer->close());
    }
  }
}

// A file deleted after the candidates changed, or after the run forgot
// what it knew, frees its name in the directory it was made in, as one
// deleted straight after it was made does.
TEST(TempNames, AFileMadeUnderOtherCandidatesFreesItsOwnName) {
  test_support::TempDir dir;
  test_support::make_dirs(dir / "t");
  test_support::make_dirs(dir / "env");
  tolvan::TempNames names;
  auto made = [&](const std::vector<std::string>& candidates, const std::string& expected) {
    auto f = names.create(candidates);
    EXPECT_TRUE(f.writer) << expected;
    if (f.writer) {
      EXPECT_TRUE(f.writer->close());
    }
    EXPECT_EQ(f.host, dir / expected);
    return f;
  };
  auto a = made({dir / "t"}, "t/TMP0.$$$");
  auto b = made({dir / "env", dir / "t"}, "env/TMP0.$$$");
  made({dir / "t"}, "t/TMP1.$$$");
  names.remove(a);  // made under the first candidates
  EXPECT_FALSE(file_exists(dir / "t/TMP0.$$$"));
  made({dir / "t"}, "t/TMP0.$$$");
  names.remove(b);  // made under the second
  EXPECT_FALSE(file_exists(dir / "env/TMP0.$$$"));
  auto c = made({dir / "env"}, "env/TMP0.$$$");
  made({dir / "env"}, "env/TMP1.$$$");
  names.forget();
  names.remove(c);  // nothing known any more: only deleted
  EXPECT_FALSE(file_exists(dir / "env/TMP0.$$$"));
  made({dir / "env"}, "env/TMP0.$$$");
  tolvan::TempNames other;
  auto d = other.create({dir / "env"});  // another run's names
  EXPECT_EQ(d.host, dir / "env/TMP2.$$$");
  names.remove(d);  // looked up by its directory
  made({dir / "env"}, "env/TMP2.$$$");
}

// Names had from fixed sets of candidates follow the set passed, as names
// had from the same texts given afresh do: a set told from the last by its
// serial number alone still gets the names of its own directories, also
// when a set of equal texts made apart comes between.
TEST(TempNames, FixedSetsOfCandidatesGetTheNamesOfTheirTexts) {
  test_support::TempDir dir;
  test_support::make_dirs(dir / "t");
  test_support::make_dirs(dir / "env");
  const tolvan::TempCandidates t({dir / "t"}), env({dir / "env", dir / "t"}), t_again({dir / "t"});
  EXPECT_NE(t.serial(), t_again.serial());
  tolvan::TempNames names;
  tolvan::TempFile f;
  auto made = [&](const tolvan::TempCandidates& c, const std::string& expected) {
    names.create(c, f);
    ASSERT_TRUE(f.writer) << expected;
    EXPECT_TRUE(f.writer->close());
    EXPECT_EQ(f.host, dir / expected);
    EXPECT_EQ(f.name,
              dir / expected.substr(0, expected.find('/')) + "\\" + expected.substr(expected.find('/') + 1));
  };
  made(t, "t/TMP0.$$$");
  made(t, "t/TMP1.$$$");
  made(env, "env/TMP0.$$$");
  made(t_again, "t/TMP2.$$$");
  names.remove(f);
  made(t, "t/TMP2.$$$");
  EXPECT_TRUE(names.create({dir / "env"}).writer);  // texts given afresh in between
  made(env, "env/TMP2.$$$");
  names.forget();
  made(env, "env/TMP3.$$$");
}

}  // namespace
