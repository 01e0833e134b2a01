// The two rules for the separator between a directory and a file name.
#include "common/directory_name.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(DirectoryName, RulesForTheSeparator) {
  struct {
    std::string dir, with_backslash, with_slash, prefix;
  } cases[] = {
      {"", "", "", ""},
      {"tmp", "tmp\\", "tmp/", "tmp\\"},
      {"tmp/", "tmp/", "tmp/", "tmp/"},
      {"C:\\TMP\\", "C:\\TMP\\", "C:\\TMP\\", "C:\\TMP\\"},
      {"C:", "C:\\", "C:/", "C:"},  // only the temporary directory takes a drive as it stands
      {"a:b", "a:b\\", "a:b/", "a:b\\"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(drell::with_separator(c.dir, '\\'), c.with_backslash) << c.dir;
    EXPECT_EQ(drell::with_separator(c.dir, '/'), c.with_slash) << c.dir;
    EXPECT_EQ(drell::directory_prefix(c.dir), c.prefix) << c.dir;
  }
}

}  // namespace
