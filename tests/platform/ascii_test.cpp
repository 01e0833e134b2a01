// Letter case the DOS way: the prefix test by whole words against the
// test a character at a time.
#include "platform/ascii.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

// Every prefix the importers look for by words, and one of each length,
// with every byte put in each place of a text that begins with it, in both
// letter cases, and cut short: the word test says what istarts_with says.
TEST(AsciiPrefix, TellsWhatTheTestByCharactersTells) {
  const std::string prefixes[] = {"from:", "subject:", "date:",  "newsgroups:", "#! rnews",
                                  "abcd",  "a1b2c",    "[`@{]~", "zZ:1234",     "0123456789abcdef"};
  std::mt19937 rng(20);
  for (const std::string& prefix : prefixes) {
    SCOPED_TRACE(prefix);
    const ascii::Prefix word(prefix);
    std::string upper = prefix;
    for (char& c : upper) c = ascii::upper(c);
    for (const std::string& base : {prefix, upper, prefix + "tail", upper + ":x\n"}) {
      for (std::size_t at = 0; at < base.size(); ++at) {
        for (int b = 0; b < 256; ++b) {
          std::string text = base;
          text[at] = static_cast<char>(b);
          ASSERT_EQ(word.starts(text), ascii::istarts_with(text, prefix)) << at << " " << b;
        }
      }
      for (std::size_t size = 0; size <= base.size(); ++size) {
        ASSERT_EQ(word.starts(base.substr(0, size)), ascii::istarts_with(base.substr(0, size), prefix))
            << size;
      }
    }
    for (int i = 0; i < 2000; ++i) {
      std::string text = rng() % 2 ? prefix : upper;
      for (char& c : text) {
        if (rng() % 4 == 0) c = static_cast<char>(rng());
      }
      ASSERT_EQ(word.starts(text), ascii::istarts_with(text, prefix)) << text;
    }
  }
}

}  // namespace
