// The "Posting to subtype" line equals the line that
// printf-style formatting makes of the same texts, for a table of edge
// cases and many seeded random ones.
#include "tolvan/posting_line.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "common/format.h"

namespace {

// What "%s" makes of a text: up to its first NUL byte.
std::string formatted(std::string_view subtype, std::string_view group) {
  return drell::format("Posting to subtype %s (%s)\n", std::string(subtype).c_str(),
                       std::string(group).c_str());
}

std::string formatted(std::uint16_t subtype, std::string_view group) {
  return drell::format("Posting to subtype %u (%s)\n", static_cast<unsigned>(subtype),
                       std::string(group).c_str());
}

TEST(PostingLine, TableOfTexts) {
  struct Case {
    std::string subtype, group;
  };
  const Case cases[] = {
      {"GEN", "comp.lang.c"},
      {"", ""},
      {"LONGSUB", "a"},
      {std::string("AB\0CD", 5), "alt.test"},
      {"X", std::string("misc\0junk", 9)},
      {std::string("\0", 1), std::string("\0", 1)},
      {"gen", std::string(300, 'g')},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tolvan::posting_line(std::string_view(c.subtype), c.group), formatted(c.subtype, c.group))
        << c.subtype << " / " << c.group;
  }
}

TEST(PostingLine, TableOfNumbers) {
  const std::uint16_t numbers[] = {0, 1, 9, 10, 99, 100, 999, 1000, 9999, 10000, 12345, 65535};
  for (std::uint16_t n : numbers) {
    EXPECT_EQ(tolvan::posting_line(n, "news.group"), formatted(n, "news.group")) << n;
  }
}

TEST(PostingLine, SeededRandomAgreesWithFormatting) {
  std::mt19937 rng(20261222);
  auto text = [&rng] {
    std::string s(rng() % 40, ' ');
    for (char& c : s) c = static_cast<char>(rng() % 8 == 0 ? '\0' : 'a' + rng() % 26);
    return s;
  };
  for (int i = 0; i < 20000; ++i) {
    const std::string group = text();
    if (i % 2 == 0) {
      const std::string subtype = text();
      ASSERT_EQ(tolvan::posting_line(std::string_view(subtype), group), formatted(subtype, group)) << i;
    } else {
      const auto n = static_cast<std::uint16_t>(rng());
      ASSERT_EQ(tolvan::posting_line(n, group), formatted(n, group)) << i;
    }
  }
}

}  // namespace
