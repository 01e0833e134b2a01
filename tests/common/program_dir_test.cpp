/*
 * Checks that the directory taken from a program's path keeps its final separator, and is empty
 * when the path has none, so a file name can follow it directly.
 */
#include "common/program_dir.h"

#include <gtest/gtest.h>

namespace {

TEST(ProgramDirectory, UpToTheLastBackslashElseTheLastSlash) {
  struct {
    const char* argv0;
    const char* dir;
  } cases[] = {
      {"C:\\TAMB\\SARVEL.EXE", "C:\\TAMB\\"},
      {"C:\\TAMB\\sub/SARVEL", "C:\\TAMB\\"},  // a backslash wins over a later slash
      {"/home/bbs/drell/tolvan", "/home/bbs/drell/"},
      {"./sarvel", "./"},
      {"/sarvel", "/"},
      {"sarvel", ""},
      {"", ""},
      {"dir\\", "dir\\"},
  };
  for (const auto& c : cases) EXPECT_EQ(drell::program_directory(c.argv0), c.dir) << c.argv0;
}

}  // namespace
