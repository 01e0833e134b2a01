#include "common/text.h"

#include <gtest/gtest.h>

#include <cctype>
#include <random>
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

// atol16 as the C library's strtoll reads a text (white space, a sign,
// digits), with the value taken modulo 65536 digit by digit so that no
// text overflows.
std::uint16_t atol16_by_steps(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])) != 0) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  unsigned value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    value = (value * 10 + (text[i] - '0')) % 65536;
  return static_cast<std::uint16_t>(negative ? (65536 - value) % 65536 : value);
}

// The first character decides some texts at once; every text gives what
// the steps give, whatever byte it begins with.
TEST(Atol16, EveryFirstByteReadsAsTheStepsRead) {
  std::mt19937 rng(16);
  const std::string tails[] = {"", "7", "12ab", " 5", "-3", "+9", "x", "65537"};
  for (int first = 0; first < 256; ++first) {
    for (const std::string& tail : tails) {
      const std::string text = std::string(1, static_cast<char>(first)) + tail;
      EXPECT_EQ(drell::atol16(text), atol16_by_steps(text)) << first << " " << tail;
    }
  }
  const std::string alphabet(" \t+-0123456789aZ\x80\xff");
  for (int i = 0; i < 20000; ++i) {
    std::string text(rng() % 8, ' ');
    for (char& c : text) c = alphabet[rng() % alphabet.size()];
    EXPECT_EQ(drell::atol16(text), atol16_by_steps(text)) << '"' << text << '"';
  }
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

// Texts drawn from the characters that matter to the helpers below: line
// ends, NULs, the delimiters, and letters.
std::vector<std::string> random_texts(unsigned seed, std::size_t count) {
  std::mt19937 rng(seed);
  const std::string alphabet("ab \t,\r\n\0", 8);
  std::vector<std::string> texts{"", "\r", "\n", "\r\n", " ,", std::string(1, '\0')};
  while (texts.size() < count) {
    std::string t(rng() % 40, ' ');
    for (char& c : t) c = alphabet[rng() % alphabet.size()];
    texts.push_back(t);
  }
  return texts;
}

// cut_line_end scans for the LF and then for a CR before it; the cut is
// where a search for either character puts it.
TEST(CutLineEnd, CutsWhereASearchForEitherCharacterDoes) {
  for (const std::string& t : random_texts(1, 5000)) {
    const std::string_view v(t);
    const std::string_view::size_type end = v.find_first_of("\r\n");
    EXPECT_EQ(drell::cut_line_end(v), end == std::string_view::npos ? v : v.substr(0, end)) << t;
  }
}

// split_tokens compares each character with the delimiters in place; the
// tokens are those that searches for the delimiters give.
TEST(SplitTokens, TheTokensThatSearchesForTheDelimitersGive) {
  auto by_search = [](std::string_view text, std::string_view delimiters, std::size_t max) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (out.size() < max) {
      i = text.find_first_not_of(delimiters, i);
      if (i == std::string_view::npos) break;
      std::size_t end = text.find_first_of(delimiters, i);
      if (end == std::string_view::npos) end = text.size();
      out.emplace_back(text.substr(i, end - i));
      i = end;
    }
    return out;
  };
  const std::string_view delimiter_sets[] = {" ", ", ", std::string_view("\0,", 2)};
  for (const std::string& t : random_texts(2, 3000)) {
    for (std::string_view delimiters : delimiter_sets) {
      for (std::size_t max : {std::size_t{0}, std::size_t{2}, t.size()}) {
        std::vector<std::string> got;
        drell::split_tokens(t, delimiters, max, [&](std::string_view token) { got.emplace_back(token); });
        EXPECT_EQ(got, by_search(t, delimiters, max)) << t;
      }
    }
  }
}

}  // namespace
