// What the tests that run the drop program share: batches framed by their
// counts, and the data file that a drop left in a spool directory.
#pragma once

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/newsdrop/packed.h"
#include "tests/support/test_support.h"

namespace newsdrop_test {

using test_support::list_dir;
using test_support::read_file;
using test_support::write_file;
using Strings = std::vector<std::string>;

// `article` framed by its "#! rnews" line.
inline std::string framed(const std::string& article) {
  return "#! rnews " + std::to_string(article.size()) + "\n" + article;
}

// The bytes of the one data file in `where`, checked to be named like a
// new batch; "" (and a failure) when there is not exactly one.
inline std::string spooled(const std::string& where) {
  const auto names = list_dir(where);
  EXPECT_EQ(names.size(), 1u) << ::testing::PrintToString(names);
  if (names.size() != 1) return "";
  EXPECT_TRUE(std::regex_match(names[0], std::regex("N[0-9]{10}-[0-9]+-[0-9]+\\.DAT"))) << names[0];
  return read_file(where + names[0]);
}

}  // namespace newsdrop_test
