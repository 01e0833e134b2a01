#include "common/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(Trim, SkipsLeadingBlanksOnlyAndCutsAtTheFirstLineEnd) {
  struct {
    std::string text, trimmed;
  } cases[] = {
      {"  Hello there \r\n", "Hello there "},
      {"\tTab stays", "\tTab stays"},
      {" \t x", "\t x"},
      {"a\rb\nc", "a"},
      {"a\nb\rc", "a"},
      {"   ", ""},
      {"", ""},
      {"  \r\n", ""},
      {std::string("x\0y\n", 4), std::string("x\0y", 3)},
  };
  for (const auto& c : cases) EXPECT_EQ(drell::trim(c.text), c.trimmed) << c.text;
}

TEST(Atol16, ReadsAsAtolAndKeepsTheLowSixteenBits) {
  struct {
    const char* text;
    std::uint16_t value;
  } cases[] = {
      {"42", 42},
      {"12ab", 12},
      {"-3", 65533},
      {"65535", 65535},
      {"65536", 0},
      {"65537", 1},
      {"  +7", 7},
      {" \t\n\v\f\r9", 9},
      {"", 0},
      {"abc", 0},
      {"+", 0},
      {"- 5", 0},
      {"--5", 0},
      {"0012", 12},
      {"-65536", 0},
      {"-65537", 65535},
      {"4294967297", 1},            // 2^32 + 1
      {"18446744073709551617", 1},  // 2^64 + 1
      {"-18446744073709551617", 65535},
      {"123456789012345678901234567890", 2770},
  };
  for (const auto& c : cases) EXPECT_EQ(drell::atol16(c.text), c.value) << '"' << c.text << '"';
}

TEST(CText, EndsAtTheFirstNul) {
  EXPECT_EQ(drell::c_text(std::string_view("ab\0cd", 5)), "ab");
  EXPECT_EQ(drell::c_text(std::string_view("\0", 1)), "");
  EXPECT_EQ(drell::c_text("plain\n"), "plain\n");
}

TEST(CutLineEnd, CutsAtTheFirstCrOrLf) {
  EXPECT_EQ(drell::cut_line_end("  a b\r\n"), "  a b");
  EXPECT_EQ(drell::cut_line_end("a\nb\r"), "a");
  EXPECT_EQ(drell::cut_line_end("none"), "none");
}

TEST(IsBlankLine, ALineThatBeginsWithItsLineEnd) {
  EXPECT_TRUE(drell::is_blank_line("\n"));
  EXPECT_TRUE(drell::is_blank_line("\r\n"));
  EXPECT_TRUE(drell::is_blank_line("\nmore"));
  EXPECT_FALSE(drell::is_blank_line(""));  // the end of the input, or a line cut at a NUL
  EXPECT_FALSE(drell::is_blank_line(" \n"));
  EXPECT_FALSE(drell::is_blank_line("x\n"));
}

TEST(Fit, KeepsTheFirstCharactersThatFit) {
  EXPECT_EQ(drell::fit("123456", 5), "12345");
  EXPECT_EQ(drell::fit("123", 5), "123");
  EXPECT_EQ(drell::fit("", 5), "");
}

TEST(SplitTokens, RunsOfDelimitersMakeNoEmptyTokens) {
  std::vector<std::string> got;
  auto collect = [&](std::string_view t) { got.emplace_back(t); };
  drell::split_tokens("  a  b\tc   d e f", " ", 5, collect);
  EXPECT_EQ(got, (std::vector<std::string>{"a", "b\tc", "d", "e", "f"}));
  got.clear();
  drell::split_tokens("a b c d e f g", " ", 5, collect);
  EXPECT_EQ(got.size(), 5u);
  got.clear();
  drell::split_tokens("   ", " ", 5, collect);
  EXPECT_TRUE(got.empty());
}

}  // namespace
