// The direct appends print what the printf conversions they stand for print.
#include "common/format.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <random>
#include <string>

namespace {

TEST(AppendDecimal, WritesWhatPercentDAndPercentUWrite) {
  std::vector<long long> values{0, 1, -1, 9, 10, 99, 100, 32767, -32768, 65535, 65536, LLONG_MAX, LLONG_MIN};
  std::mt19937_64 rng(3);
  // The shift by 0 to 63 bits spreads the values over short and long numbers alike, down to 0 and
  // -1, which whole random words would hardly reach.
  for (int i = 0; i < 2000; ++i) values.push_back(static_cast<long long>(rng()) >> (rng() % 64));
  for (long long v : values) {
    std::string out = "x";
    drell::append_decimal(out, v);
    EXPECT_EQ(out, drell::format("x%lld", v));
  }
  // Narrow types must keep their own signedness: 65535 may not come out as -1.
  for (std::uint16_t v : {std::uint16_t{0}, std::uint16_t{7}, std::uint16_t{65535}}) {
    std::string out;
    drell::append_decimal(out, v);
    EXPECT_EQ(out, drell::format("%u", static_cast<unsigned>(v)));
  }
  for (std::int16_t v : {std::int16_t{1}, std::int16_t{-32768}, std::int16_t{32767}}) {
    std::string out;
    drell::append_decimal(out, v);
    EXPECT_EQ(out, drell::format("%d", static_cast<int>(v)));
  }
}

TEST(AppendCText, WritesWhatPercentSWritesOfTheCString) {
  using namespace std::string_literals;
  // The s suffix keeps a NUL inside the string: "ab\0cd"s holds five characters, of which %s
  // prints two, so "<ab" is expected.
  for (const std::string& text : {""s, "plain"s, "ab\0cd"s, "\0"s, "x\n"s, std::string(300, 'y')}) {
    std::string out = "<";
    drell::append_c_text(out, text);
    EXPECT_EQ(out, drell::format("<%s", text.c_str())) << text;
  }
}

}  // namespace
