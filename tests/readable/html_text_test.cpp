// HTML as plain text: each rule by a small document and the bytes it must
// give.
#include "readable/html_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
  const char* what;
  std::string html;
  std::string text;
};

// The input is printed beside the label, because many rows differ by a single tag.
void check(const Case& c) { EXPECT_EQ(readable::html_to_text(c.html), c.text) << c.what << ": " << c.html; }

// A block boundary ends the line only if text stands on it. In the nested row three end tags and a
// start tag meet between "a" and "b", yet one line end results. Text outside the blocks gets its
// own line, and the last line is always ended.
TEST(HtmlText, BlockElementsEndALineThatHoldsText) {
  const Case cases[] = {
      {"two paragraphs", "<p>a</p><p>b</p>", "a\nb\n"},
      {"text around a block", "a<div>b</div>c", "a\nb\nc\n"},
      {"nested blocks", "<div><div><p>a</p></div></div><div>b</div>", "a\nb\n"},
      {"each heading", "<h1>1</h1><h2>2</h2><h3>3</h3><h4>4</h4><h5>5</h5><h6>6</h6>", "1\n2\n3\n4\n5\n6\n"},
      {"table rows", "<table><tr><td>a</td></tr><tr><td>b</td></tr></table>", "a\nb\n"},
      {"an empty paragraph adds nothing", "<p>a</p><p></p><p> </p><p>b</p>", "a\nb\n"},
      {"upper-case tags", "<P>a</P><DIV>b</DIV>", "a\nb\n"},
  };
  for (const auto& c : cases) check(c);
}

// These elements leave no separator at all, so the text before and after them runs together.
// Adding one of them to the block elements changes the expected bytes here.
TEST(HtmlText, OnlyTheListedElementsAreBlocks) {
  const Case cases[] = {
      {"blockquote", "a<blockquote>b</blockquote>c", "abc\n"},
      {"ul", "a<ul>b</ul>c", "abc\n"},
      {"table", "a<table>b</table>c", "abc\n"},
      {"pre", "a<pre>b</pre>c", "abc\n"},
      {"hr", "a<hr>b", "ab\n"},
      {"span and b", "<span>a</span><b>b</b> <i>c</i>", "ab c\n"},
  };
  for (const auto& c : cases) check(c);
}

// Unlike a block, a break also ends an empty line, but a run of them leaves at most one blank
// line. In "<p>a<br></p>" the break has already ended the line, so the end of the paragraph finds
// no text and adds nothing.
TEST(HtmlText, BrAlwaysWritesALineEnd) {
  const Case cases[] = {
      {"one", "a<br>b", "a\nb\n"},
      {"two give one blank line", "a<br><br>b", "a\n\nb\n"},
      {"many give one blank line", "a<br><br><br><br>b", "a\n\nb\n"},
      {"after a block", "<p>a</p><br><p>b</p>", "a\n\nb\n"},
      {"at the end of a paragraph", "<p>a<br></p><p>b</p>", "a\nb\n"},
      {"blank lines at the start and the end go", "<br><br>a<br><br><br>", "a\n"},
      {"nothing but breaks", "<br><br><p></p>", ""},
  };
  for (const auto& c : cases) check(c);
}

// The dash appears only together with text: an empty or blank item leaves no line, and a paragraph
// inside an item stays on the dash's line. A new item ends the line before it, even when the outer
// item is still open, and nesting adds no indent.
TEST(HtmlText, ListItemsStartWithADash) {
  const Case cases[] = {
      {"a list", "<ul><li>one</li><li>two</li></ul>", "- one\n- two\n"},
      {"unclosed items", "<ul><li>one<li>two</ul>after", "- one\n- two\nafter\n"},
      {"blanks before the text", "<li>\n   one</li>", "- one\n"},
      {"a paragraph in an item", "<li><p>one</p></li>", "- one\n"},
      {"nested", "<ul><li>a<ul><li>b</li></ul></li></ul>", "- a\n- b\n"},
      {"an item without text leaves nothing", "<ul><li></li><li> </li><li>x</li></ul>", "- x\n"},
  };
  for (const auto& c : cases) check(c);
}

// The script row holds markup inside a string, so its content must be skipped as raw text and not
// parsed into a paragraph. Dropped elements leave no blank behind: "a" and "b" touch.
TEST(HtmlText, ScriptStyleHeadAndImagesAreDropped) {
  const Case cases[] = {
      {"head and title", "<html><head><title>T</title><style>p{}</style></head><body>a</body></html>", "a\n"},
      {"script in the body", "a<script>var x = '<p>no</p>';</script>b", "ab\n"},
      {"style in the body", "a<style>b { color: red }</style>b", "ab\n"},
      {"image with alt text", "a<img src=\"http://x/y.png\" alt=\"ALT\">b", "ab\n"},
      {"comment", "a<!-- c -->b", "ab\n"},
  };
  for (const auto& c : cases) check(c);
}

// A no-break space comes out as the bytes c2 a0 and does not count as white space: in "b &nbsp; c"
// the ordinary blanks on both sides survive, where three ordinary blanks would collapse to one.
TEST(HtmlText, EntitiesAreDecoded) {
  const Case cases[] = {
      {"named", "&lt;a&gt; &amp; &quot;b&quot; &eacute;&uuml;", "<a> & \"b\" \xc3\xa9\xc3\xbc\n"},
      {"numeric", "&#8211; &#x201C;x&#x201D; &#8364;",
       "\xe2\x80\x93 \xe2\x80\x9cx\xe2\x80\x9d \xe2\x82\xac\n"},
      {"nbsp stays a no-break space", "a&nbsp;b &nbsp; c",
       "a\xc2\xa0"
       "b \xc2\xa0 c\n"},
      {"nbsp is not trimmed", "<p>&nbsp;a&nbsp;</p>",
       "\xc2\xa0"
       "a\xc2\xa0\n"},
      {"UTF-8 text as it stands",
       "Gr\xc3\xbc\xc3\x9f"
       "e",
       "Gr\xc3\xbc\xc3\x9f"
       "e\n"},
  };
  for (const auto& c : cases) check(c);
}

// Collapsing works across tags: in "a <b> b" the blanks before and after the tag count as one run.
// Line ends in the source are ordinary white space, even within pre.
TEST(HtmlText, WhiteSpaceCollapsesAndLinesAreTrimmed) {
  const Case cases[] = {
      {"runs of blanks", "a  \t b\n\n c", "a b c\n"},
      {"across elements", "a <b> b </b> c", "a b c\n"},
      {"leading and trailing", "<p>  a  </p>", "a\n"},
      {"pre is not special", "<pre>a\n  b\n</pre>", "a b\n"},
      {"CR LF in text", "a\r\nb", "a b\n"},
      {"blanks only", "  \n\t ", ""},
  };
  for (const auto& c : cases) check(c);
}

// The separator depends on text and not on the number of cells: four cells with two empty ones
// give "a b", without a blank at either end. Blanks inside or between the cells merge with the
// separator.
TEST(HtmlText, TableCellsAreSeparatedByOneBlank) {
  const Case cases[] = {
      {"cells", "<table><tr><td>a</td><td>b</td><th>c</th></tr></table>", "a b c\n"},
      {"blanks between cells", "<table><tr><td> a </td>\n <td> b</td></tr></table>", "a b\n"},
      {"empty cells", "<table><tr><td></td><td>a</td><td></td><td>b</td></tr></table>", "a b\n"},
      {"rows", "<table><tr><td>1</td><td>2</td></tr><tr><td>3</td><td>4</td></tr></table>", "1 2\n3 4\n"},
  };
  for (const auto& c : cases) check(c);
}

// Target and text are compared after white space is collapsed and trimmed, and a mailto: prefix in
// any letter case is ignored for the comparison. When they differ, the target is shown with its
// prefix, as for "Ann". A link without text shows its target alone; a missing or empty href adds
// nothing.
TEST(HtmlText, LinksShowTheirTargetWhenTheTextDiffers) {
  const Case cases[] = {
      {"text differs", "see <a href=\"http://x.example/a\">the page</a>.",
       "see the page <http://x.example/a>.\n"},
      {"text is the target", "<a href=\"http://x.example/\">http://x.example/</a>", "http://x.example/\n"},
      {"same after collapsing", "<a href=\" http://x.example/ \">\n http://x.example/\n</a>",
       "http://x.example/\n"},
      {"mailto and the address", "<a href=\"mailto:ann@far.example\">ann@far.example</a>",
       "ann@far.example\n"},
      {"MAILTO in capitals", "<a href=\"MAILTO:ann@far.example\">ann@far.example</a>", "ann@far.example\n"},
      {"mailto and a name", "<a href=\"mailto:ann@far.example\">Ann</a>", "Ann <mailto:ann@far.example>\n"},
      {"no text", "a <a href=\"http://x.example/\"></a> b", "a <http://x.example/> b\n"},
      {"only an image", "<a href=\"http://x.example/\"><img src=\"i.png\"></a>", "<http://x.example/>\n"},
      {"text over elements", "<a href=\"u\"><b>bold</b>  text</a>", "bold text <u>\n"},
      {"no href", "<a name=\"top\">top</a>", "top\n"},
      {"an empty href", "<a href=\"\">x</a>", "x\n"},
      {"entities in the target", "<a href=\"http://x/?a=1&amp;b=2\">q</a>", "q <http://x/?a=1&b=2>\n"},
  };
  for (const auto& c : cases) check(c);
}

// The link's text lies 40 elements below it and in two pieces, so it has to be gathered from the
// whole subtree. The target must follow the end of the link, not the end of an inner element.
TEST(HtmlText, ALinkAroundDeepMarkupKeepsItsText) {
  std::string html = "<div><a href=\"http://x.example/\">";
  for (int i = 0; i < 40; ++i) html += "<span>";
  html += "deep <b>text</b>";
  for (int i = 0; i < 40; ++i) html += "</span>";
  html += "</a> after</div>";
  EXPECT_EQ(readable::html_to_text(html), "deep text <http://x.example/> after\n");
}

// If the claimed iso-8859-1 were believed, the two bytes of the one letter would come out as two
// characters.
TEST(HtmlText, MetaCharsetIsNotRead) {
  // UTF-8 bytes stay UTF-8 whatever the document claims.
  check({"meta charset", "<html><head><meta charset=\"iso-8859-1\"></head><body>\xc3\xa9</body></html>",
         "\xc3\xa9\n"});
  check({"http-equiv",
         "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=koi8-r\"></head>"
         "<body>\xc3\xa9</body></html>",
         "\xc3\xa9\n"});
}

// The document never declares the entity, so the reference stays in the text as it was written.
TEST(HtmlText, NothingIsFetched) {
  // An external entity or a DTD is never read; the document is text as it
  // stands.
  check({"doctype with a system id",
         "<!DOCTYPE html SYSTEM \"/etc/passwd\"><html><body>&xxe; a</body></html>", "&xxe; a\n"});
}

// End tags without a start write no line, and a '<' followed by a blank is text, not the beginning
// of a tag.
TEST(HtmlText, BrokenAndOddInput) {
  const Case cases[] = {
      {"empty", "", ""},
      {"plain text", "just text", "just text\n"},
      {"unclosed tags", "<p>a<div>b", "a\nb\n"},
      {"stray end tags", "</p></div>a</li>", "a\n"},
      {"a lone <", "a < b", "a < b\n"},
  };
  for (const auto& c : cases) check(c);
}

TEST(HtmlText, NoTextIsLostToTheParsersLimits) {
  // Nesting past the parser's default depth (256 elements) and a text over
  // its default 10,000,000 bytes end nothing early: every word is kept, and
  // nothing is walked by recursion (each level here is two).
  for (int depth : {100, 300, 100000}) {
    // The elements are left open on purpose. Two per level make 200 nested elements for depth 100,
    // below the default limit, and 600 and 200,000 for the others, above it.
    std::string html = "<p>before</p>";
    for (int i = 0; i < depth; ++i) html += "<div><span>";
    html += "deep";
    EXPECT_EQ(readable::html_to_text(html), "before\ndeep\n") << depth;
  }
  std::string words;
  // 2,100,000 times 5 bytes is 10,500,000, just past the default text limit.
  for (int i = 0; i < 2100000; ++i) words += "word ";
  const std::string text = readable::html_to_text("<p>" + words + "end</p><p>after</p>");
  // The last "word " keeps its blank because "end" follows. What is added is "end" and "after"
  // with a line end each, 4 + 6 = 10 bytes; a size that fits shows that nothing was lost in the
  // middle either.
  EXPECT_EQ(text.size(), words.size() + 10);
  EXPECT_EQ(text.substr(text.size() - 15), "word end\nafter\n");
}

// The frame's elements are not blocks: "x" and "b" join across a whole head, and "b" after the end
// tags continues the line of "a". The line ends between the tags are trimmed away.
TEST(HtmlText, TheDocumentsOwnFrameAddsNoLines) {
  const Case cases[] = {
      {"text before the frame", "x<html><head><style>s</style><title>t</title></head><body>b</body></html>",
       "xb\n"},
      {"a whole document",
       "<!DOCTYPE html>\n<html><head><title>T</title></head>\n<body>a<hr>b</body></html>\n", "ab\n"},
      {"text after the end", "<html><body>a</body></html>b", "ab\n"},
  };
  for (const auto& c : cases) check(c);
}

// The rules have to hold together here: line ends between the tags add nothing, and the paragraph
// with only an image leaves no line.
TEST(HtmlText, ARealShapedMail) {
  const std::string html =
      "<html><head><meta charset=\"utf-8\"><style>body{font:12px}</style></head><body>\n"
      "<p>Hallo J\xc3\xbcrgen,</p>\n"
      "<p>wir treffen uns am Montag &ndash; &bdquo;im Caf&eacute;&ldquo; um 10&nbsp;Uhr.</p>\n"
      "<ul>\n<li>Kaffee</li>\n<li>Kuchen</li>\n</ul>\n"
      "<p>Mehr unter <a href=\"https://cafe.example/\">unserer Seite</a>.<br>\nGr\xc3\xbc\xc3\x9f"
      "e</p>\n"
      "<p><img src=\"https://track.example/p.gif\"></p>\n"
      "</body></html>\n";
  // The line end in the source after the break is leading white space on the new line and is
  // dropped, so the greeting starts at its first letter.
  EXPECT_EQ(
      readable::html_to_text(html),
      "Hallo J\xc3\xbcrgen,\n"
      "wir treffen uns am Montag \xe2\x80\x93 \xe2\x80\x9eim Caf\xc3\xa9\xe2\x80\x9c um 10\xc2\xa0Uhr.\n"
      "- Kaffee\n"
      "- Kuchen\n"
      "Mehr unter unserer Seite <https://cafe.example/>.\n"
      "Gr\xc3\xbc\xc3\x9f"
      "e\n");
}

}  // namespace
