// The TMPn.$$$ rule: candidate directories, separators, taken names.
#include <gtest/gtest.h>

#include "tests/support/test_support.h"
#include "tolvan/temp_name.h"

namespace {

using test_support::file_exists;
using test_support::read_file;
using test_support::write_file;

TEST(TempName, DirectoryPrefix) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""}, {"tmp", "tmp\\"}, {"tmp/", "tmp/"}, {"C:\\TMP\\", "C:\\TMP\\"}, {"C:", "C:"}, {"a:b", "a:b\\"},
  };
  for (const auto& [dir, prefix] : cases) EXPECT_EQ(tolvan::directory_prefix(dir), prefix) << dir;
}

TEST(TempName, Candidates) {
  using v = std::vector<std::string>;
  EXPECT_EQ(tolvan::temp_candidates(std::nullopt, "T/"), (v{"T/", ""}));
  EXPECT_EQ(tolvan::temp_candidates(std::string("E"), "T/"), (v{"E", "T/", ""}));
  EXPECT_EQ(tolvan::temp_candidates(std::string(""), "T/"), (v{"", "T/", ""}));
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

}  // namespace
