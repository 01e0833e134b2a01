// format=flowed text unwrapped: each rule by a small text and the bytes it
// must give.
#include "readable/flowed.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Both strings are compared as whole outputs, so each row has to spell out every line end and
// trailing blank.
struct Case {
  const char* what;
  std::string text;
  std::string unflowed;
};

// The suffix tells the two modes apart when a row fails, since the same text may unwrap
// differently under each.
void check(const Case& c, bool delsp) {
  EXPECT_EQ(readable::unflow(c.text, delsp), c.unflowed) << c.what << (delsp ? " (delsp)" : "");
}

// Without delsp the blank that marks a soft break stays as the word separator, so "a  \nb" gives
// two blanks. A flowed line with nothing after it keeps its blank and its line end.
TEST(Flowed, FlowedLinesJoinIntoParagraphs) {
  const Case cases[] = {
      {"one paragraph", "This is \na para\ngraph.\n", "This is a para\ngraph.\n"},
      {"two paragraphs", "one \ntwo\n\nthree \nfour\n", "one two\n\nthree four\n"},
      {"fixed lines stay", "a\nb\n", "a\nb\n"},
      {"the blank stays inside the paragraph", "a  \nb\n", "a  b\n"},
      {"an empty line ends nothing flowed", "a \n\nb\n", "a \nb\n"},
      {"flowed at the end of the text", "a \nb \n", "a b \n"},
      {"no line end at the end", "a \nb", "a b"},
      {"empty", "", ""},
      {"one empty line", "\n", "\n"},
  };
  for (const auto& c : cases) check(c, false);
}

// Exactly one blank goes per soft break: "one  \ntwo" has two, and the remaining one separates the
// words. The last line loses its blank even though nothing follows to join.
TEST(Flowed, DelspDeletesTheBlankOfTheSoftBreak) {
  const Case cases[] = {
      {"joined without the blank", "Lorem ip \nsum dolor\n", "Lorem ipsum dolor\n"},
      {"a word boundary is a second blank", "one  \ntwo\n", "one two\n"},
      {"at the end of the text", "a \nb \n", "ab\n"},
      {"fixed lines stay", "a\nb\n", "a\nb\n"},
  };
  for (const auto& c : cases) check(c, true);
}

// Stuffing is taken off after the quote marks are counted, so " >not a quote" has depth 0 and its
// '>' is text. In ">  b" the first blank is stuffing and the second is content; the output puts
// one blank after the marks again.
TEST(Flowed, SpaceStuffingIsRemoved) {
  const Case cases[] = {
      {"a stuffed From", " From here\n", "From here\n"},
      {"a stuffed quote mark", " >not a quote\n", ">not a quote\n"},
      {"only one blank goes", "   two left\n", "  two left\n"},
      {"a stuffed line that flows", " a \n b\n", "a b\n"},
      {"a lone stuffing blank", " \n", "\n"},
      {"after quote marks", "> a\n>  b\n", "> a\n>  b\n"},
  };
  for (const auto& c : cases) check(c, false);
}

// Only lines of equal depth join. Marks are counted up to the first other character, so "> > x"
// has depth 1 and the content "> x". Output has one blank after the marks, but none on an empty
// line.
TEST(Flowed, QuoteDepthIsKept) {
  const Case cases[] = {
      {"one level", "> quoted \n> text\n", "> quoted text\n"},
      {"unstuffed quote", ">quoted \n>text\n", "> quoted text\n"},
      {"two levels", ">> deep \n>> er\n", ">> deep er\n"},
      {"an empty quoted line", ">\n> \n>>\n", ">\n>\n>>\n"},
      {"a change of depth ends a paragraph", "> a \n>> b \n>> c\n> d\n", "> a \n>> b c\n> d\n"},
      {"into depth 0", "> a \nb\n", "> a \nb\n"},
      {"out of depth 0", "a \n> b\n", "a \n> b\n"},
      {"a blank between marks is content", "> > x\n", "> > x\n"},
      {"three levels, joined", ">>> a \n>>> b\n", ">>> a b\n"},
  };
  for (const auto& c : cases) check(c, false);
}

// The blank goes although the change of depth keeps the two lines apart.
TEST(Flowed, AChangeOfDepthWithDelsp) { check({"the soft break goes", "> a \n>> b\n", "> a\n>> b\n"}, true); }

// The separator is recognised after quote marks and stuffing are removed, and must be exactly two
// dashes and one blank. It joins neither the line before nor the line after it.
TEST(Flowed, TheSignatureSeparatorNeverFlows) {
  const Case cases[] = {
      {"after a fixed line", "text\n-- \nAnn\n", "text\n-- \nAnn\n"},
      {"after a flowed line", "text \n-- \nAnn\n", "text \n-- \nAnn\n"},
      {"the separator's own blank", "-- \nsig \nline\n", "-- \nsig line\n"},
      {"quoted", "> text \n> -- \n> sig\n", "> text \n> -- \n> sig\n"},
      {"stuffed", " -- \nx\n", "-- \nx\n"},
      {"two dashes and two blanks flow", "--  \nx\n", "--  x\n"},
  };
  for (const auto& c : cases) check(c, false);
  // Only the flowed line before loses its blank; the separator keeps its own, or it would no
  // longer be one.
  check({"with delsp", "text \n-- \nAnn\n", "text\n-- \nAnn\n"}, true);
}

// The literals are split before "e" because a hex escape would otherwise take that letter as
// another digit.
TEST(Flowed, UTF8TextAsItStands) {
  check({"umlauts",
         "Gr\xc3\xbc\xc3\x9f"
         "e \naus M\xc3\xbcnchen\n",
         "Gr\xc3\xbc\xc3\x9f"
         "e aus M\xc3\xbcnchen\n"},
        false);
}

}  // namespace
