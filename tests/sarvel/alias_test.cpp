#include "sarvel/alias.h"

#include <gtest/gtest.h>

#include "tests/support/failing_calls.h"
#include "tests/support/test_support.h"

namespace {

TEST(GetAlias, FirstKeyThatBeginsTheRecipientGivesItsTargetInUpperCase) {
  test_support::TempDir dir;
  test_support::write_file(dir / "ALIASES",
                           "solo\r\n"
                           "tabbed\tjoe@tab\r\n"
                           "   jsmith john.smith@host trailing words\r\n"
                           "jo joan@elsewhere\n"
                           "empty \n");
  struct {
    const char* recipient;
    const char* target;
  } cases[] = {
      {"JSMITH@ANYWHERE", "JOHN.SMITH@HOST"},
      {"jsmithers@host", "JOHN.SMITH@HOST"},  // the key is a prefix
      {"JOE", "JOAN@ELSEWHERE"},
      {"J", ""},
      {"SOLO", ""},             // a one-word line keeps its LF and matches nothing
      {"TABBED\tJOE@TAB", ""},  // so does a line whose words a tab joins
      {"EMPTY", ""},            // a key without a target
      {"nobody", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(sarvel::get_alias(test_support::plain_names(), dir.path(), c.recipient), c.target)
        << c.recipient;
}

TEST(GetAlias, MissingFileGivesNoAlias) {
  test_support::TempDir dir;
  EXPECT_EQ(sarvel::get_alias(test_support::plain_names(), dir.path(), "ANYONE"), "");
}

}  // namespace
