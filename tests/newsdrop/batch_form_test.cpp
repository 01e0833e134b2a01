/*
 * Checks how the first bytes of a news input decide its handling, and how the command line is
 * read. classify_input turns a head into a form, the number of bytes to skip before packed data,
 * and a printable copy of a line it does not know. is_batch and rnews_line serve plain text: one
 * tells a batch from a single article, the other makes the line that frames an article. The option
 * cases pass parse_options argument lists built in memory.
 */
#include "newsdrop/batch_form.h"

#include <gtest/gtest.h>

#include "newsdrop/options.h"

namespace {

using newsdrop::classify_input;
using newsdrop::InputForm;

struct FormCase {
  const char* head;
  InputForm form;
  std::size_t skip;
};

TEST(BatchForm, TheFirstBytesTellTheForm) {
  // A skip counts the whole first line with its end: "#! cunbatch" and LF make 12, and a CR or a
  // trailing space makes 13. Heads that open with the packed data itself skip 0. Capitals are
  // accepted in rnews but not in cunbatch.
  const FormCase cases[] = {
      {"#! rnews 12\nFrom: a\n", InputForm::kPlain, 0},
      {"#! RNEWS 12\n", InputForm::kPlain, 0},  // as the importer reads it
      {"Path: a!b\nFrom: a\n", InputForm::kPlain, 0},
      {"", InputForm::kPlain, 0},
      {"#! cunbatch\n\x1f\x9d", InputForm::kCompressed, 12},
      {"#! gunbatch\n\x1f\x8b", InputForm::kCompressed, 12},
      {"#! zunbatch\r\n\x1f\x8b", InputForm::kCompressed, 13},
      {"#! bunbatch \nBZh9", InputForm::kCompressed, 13},
      {"\x1f\x9d\x90", InputForm::kCompressed, 0},
      {"\x1f\x8b\x08", InputForm::kCompressed, 0},
      {"BZh91AY", InputForm::kCompressed, 0},
      {"#! xunbatch\n", InputForm::kUnknown, 0},
      {"#! cunbatch", InputForm::kUnknown, 0},  // no line end within the head
      {"#! Cunbatch\n", InputForm::kUnknown, 0},
      {"#!rnews 12\n", InputForm::kUnknown, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.head);
    const auto h = classify_input(c.head);
    EXPECT_EQ(h.form, c.form);
    EXPECT_EQ(h.skip, c.skip);
  }
}

TEST(BatchForm, AnUnknownLineIsShownPrintable) {
  // The control byte becomes a question mark and the text ends before the CR; in the next check
  // 303 characters are cut to 80.
  EXPECT_EQ(classify_input("#! x\x01y\r\nrest").command, "#! x?y");
  EXPECT_EQ(classify_input("#! " + std::string(300, 'a')).command.size(), 80u);
}

TEST(BatchForm, BatchOrArticle) {
  EXPECT_TRUE(newsdrop::is_batch("#! rnews 1\n"));
  EXPECT_TRUE(newsdrop::is_batch("#! Rnews"));
  EXPECT_FALSE(newsdrop::is_batch("#! rnew"));
  EXPECT_FALSE(newsdrop::is_batch("From: a\n"));
  EXPECT_EQ(newsdrop::rnews_line(1234), "#! rnews 1234\n");
}

struct OptionCase {
  std::vector<std::string> args;
  bool ok;
  const char* bbs;      // nullptr: not given
  const char* gateway;  // nullptr: not given
  const char* error;
};

TEST(Options, CommandLines) {
  // A value is the next argument or what follows the first equals sign, so --gateway=a=b gives
  // a=b. An empty value counts as missing.
  const OptionCase cases[] = {
      {{}, true, nullptr, nullptr, ""},
      {{"--bbs", "/home/bbs"}, true, "/home/bbs", nullptr, ""},
      {{"--bbs=/home/bbs", "--gateway", "bbs.example"}, true, "/home/bbs", "bbs.example", ""},
      {{"--gateway=a=b"}, true, nullptr, "a=b", ""},
      {{"--bbs"}, false, nullptr, nullptr, "Option --bbs needs a value."},
      {{"--bbs="}, false, nullptr, nullptr, "Option --bbs needs a value."},
      {{"--bbs", "/a", "--bbs", "/b"}, false, nullptr, nullptr, "Option --bbs given twice."},
      {{"--gateway=a", "--gateway=b"}, false, nullptr, nullptr, "Option --gateway given twice."},
      {{"-x"}, false, nullptr, nullptr, "Unknown option -x, see --help."},
      {{"--bbs-dir=/a"}, false, nullptr, nullptr, "Unknown option --bbs-dir, see --help."},
      {{"news.group"}, false, nullptr, nullptr, "Unexpected argument news.group, see --help."},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    // The name goes in before the pointers are taken, since a later insert would move the strings
    // and leave argv dangling.
    args.insert(args.begin(), "rnews");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    newsdrop::Options o;
    std::string error;
    SCOPED_TRACE(args.size() > 1 ? args[1] : "(none)");
    EXPECT_EQ(newsdrop::parse_options(static_cast<int>(args.size()), argv.data(), o, error), c.ok);
    EXPECT_EQ(error, c.error);
    if (!c.ok) continue;
    EXPECT_EQ(o.bbs.value_or("(none)"), c.bbs != nullptr ? c.bbs : "(none)");
    EXPECT_EQ(o.gateway.value_or("(none)"), c.gateway != nullptr ? c.gateway : "(none)");
  }
}

}  // namespace
