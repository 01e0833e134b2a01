// The CHARSET key of TAMB.INI's [DRELL] section.
#include "readable/charset_key.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/failing_calls.h"
#include "tests/support/test_support.h"

namespace {

using test_support::TempDir;

// Each call writes into a TempDir of its own, so no case reads the TAMB.INI of another.
std::string key_of(const std::string& ini) {
  TempDir dir;
  test_support::write_file(dir / "TAMB.INI", ini);
  return readable::read_charset_key(test_support::plain_names(), dir.path());
}

// An empty result stands for no key, whether the section lacks it or its last value is empty:
// CP437 followed by an empty CHARSET gives none, not CP437. Section and key match in any letter
// case, while the value keeps its own.
TEST(CharsetKey, Forms) {
  struct Case {
    std::string ini, expected;
  } cases[] = {
      {"[DRELL]\nCHARSET=CP437\n", "CP437"},
      {"[DRELL]\r\nCHARSET CP850\r\n", "CP850"},
      {"[drell]\ncharset = iso-8859-1 \n", "iso-8859-1"},
      {"[DRELL]\nCharSet\t=\tCP437\n", "CP437"},
      {"[DRELL]\nCHARSET=CP437\nCHARSET=CP850\n", "CP850"},  // the last wins
      {"[DRELL]\nCHARSET=CP437\nCHARSET=\n", ""},            // an empty last one: none
      {"[DRELL]\nCHARSETS=CP437\n", ""},                     // another key
      {"CHARSET=CP437\n[DRELL]\nLOGFILE=Y\n", ""},           // before the section
      {"[DRELL]\nLOGFILE=Y\n[OTHER]\nCHARSET=CP437\n", ""},  // in another section
      {"[DRELL]\nGATEWAY a b c d e\n", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(key_of(c.ini), c.expected) << c.ini;
}

// The result is the same empty text as for a file without the key, so a caller cannot tell the two
// apart by it.
TEST(CharsetKey, MissingFileIsNoKey) {
  TempDir dir;
  EXPECT_EQ(readable::read_charset_key(test_support::plain_names(), dir.path()), "");
}

TEST(CharsetKey, FileNameInAnyCase) {
  TempDir dir;
  test_support::write_file(dir / "tamb.ini", "[DRELL]\nCHARSET=CP437\n");
  EXPECT_EQ(readable::read_charset_key(test_support::plain_names(), dir.path()), "CP437");
}

}  // namespace
