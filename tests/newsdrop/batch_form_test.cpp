#include "newsdrop/batch_form.h"

#include <gtest/gtest.h>

#include "newsdrop/options.h"

namespace {

using newsdrop::classify_input;
using newsdrop::input_form;

struct form_case {
  const char* head;
  input_form form;
  std::size_t skip;
};

TEST(BatchForm, TheFirstBytesTellTheForm) {
  const form_case cases[] = {
      {"#! rnews 12\nFrom: a\n", input_form::plain, 0},
      {"#! RNEWS 12\n", input_form::plain, 0},  // as the importer reads it
      {"Path: a!b\nFrom: a\n", input_form::plain, 0},
      {"", input_form::plain, 0},
      {"#! cunbatch\n\x1f\x9d", input_form::compressed, 12},
      {"#! gunbatch\n\x1f\x8b", input_form::compressed, 12},
      {"#! zunbatch\r\n\x1f\x8b", input_form::compressed, 13},
      {"#! bunbatch \nBZh9", input_form::compressed, 13},
      {"\x1f\x9d\x90", input_form::compressed, 0},
      {"\x1f\x8b\x08", input_form::compressed, 0},
      {"BZh91AY", input_form::compressed, 0},
      {"#! xunbatch\n", input_form::unknown, 0},
      {"#! cunbatch", input_form::unknown, 0},  // no line end within the head
      {"#! Cunbatch\n", input_form::unknown, 0},
      {"#!rnews 12\n", input_form::unknown, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.head);
    const auto h = classify_input(c.head);
    EXPECT_EQ(h.form, c.form);
    EXPECT_EQ(h.skip, c.skip);
  }
}

TEST(BatchForm, AnUnknownLineIsShownPrintable) {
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

struct option_case {
  std::vector<std::string> args;
  bool ok;
  const char* bbs;      // nullptr: not given
  const char* gateway;  // nullptr: not given
  const char* error;
};

TEST(Options, CommandLines) {
  const option_case cases[] = {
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
    args.insert(args.begin(), "rnews");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    newsdrop::options o;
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
