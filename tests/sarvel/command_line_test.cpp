// The command line: bare arguments alone keep the To: line; -d addresses
// replace it; anything else is a bad command line.
#include "sarvel/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Feeds hand-built argv arrays to sarvel::parse_command_line and compares what comes back with a
// table row. One word beginning with '-' is enough to set envelope, even where the line is then
// rejected. Accepted addresses keep their order and their duplicates. Where a row expects an
// error, its recipients are not compared, so they bind nothing.
struct Case {
  std::vector<const char*> args;  // after argv[0]
  bool envelope;
  std::vector<std::string> recipients;
  std::string error;
};

TEST(CommandLine, Table) {
  const Case cases[] = {
      {{}, false, {}, ""},
      {{"john.smith@bbs"}, false, {}, ""},  // bare arguments are not read
      {{"a", "b", "c"}, false, {}, ""},
      {{"-d", "john.smith@bbs"}, true, {"john.smith@bbs"}, ""},
      {{"-d", "a@x", "-d", "b@y", "-d", "a@x"}, true, {"a@x", "b@y", "a@x"}, ""},
      {{"-d", "\"John Smith\" <js@bbs>"}, true, {"\"John Smith\" <js@bbs>"}, ""},
      {{"-d", "-d"}, true, {"-d"}, ""},  // what follows -d is the address
      {{"-d", "--help"}, true, {"--help"}, ""},
      {{"-d"}, true, {}, "Option -d needs an address.\n"},
      {{"-d", ""}, true, {}, "Option -d needs an address.\n"},
      {{"-d", "a@x", "-d"}, true, {"a@x"}, "Option -d needs an address.\n"},
      {{"-x"}, true, {}, "Unknown option -x.\n"},
      {{"-dabc"}, true, {}, "Unknown option -dabc.\n"},
      {{"-"}, true, {}, "Unknown option -.\n"},
      {{"--"}, true, {}, "Unknown option --.\n"},
      {{"-d", "a@x", "--version"}, true, {"a@x"}, "Unknown option --version.\n"},
      {{"-d", "a@x", "b@x"}, true, {"a@x"}, "Unexpected argument b@x, give each address with -d.\n"},
      {{"b@x", "-d", "a@x"}, true, {}, "Unexpected argument b@x, give each address with -d.\n"},
  };
  for (const Case& c : cases) {
    std::vector<const char*> argv = {"/bbs/sarvel"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    std::string trace;
    // The brackets make an empty argument visible in a failure: {"-d", ""} traces as [-d][].
    for (const char* a : c.args) trace += std::string("[") + a + "]";
    SCOPED_TRACE(trace);
    // The array ends in a null that argc leaves out, as main() gets it: {"-d"} gives argc 2 and a
    // null argv[2].
    argv.push_back(nullptr);
    const sarvel::CommandLine cmd =
        sarvel::parse_command_line(static_cast<int>(argv.size() - 1), argv.data());
    EXPECT_EQ(cmd.envelope, c.envelope);
    EXPECT_EQ(cmd.error, c.error);
    if (c.error.empty()) {
      EXPECT_EQ(cmd.recipients, c.recipients);
    }
  }
}

TEST(CommandLine, ManyRecipients) {
  std::vector<std::string> words;
  for (int i = 0; i < 200; ++i) {
    words.push_back("-d");
    words.push_back(std::string("u").append(std::to_string(i)).append("@bbs"));
  }
  std::vector<const char*> argv = {"sarvel"};
  // Pointers are taken only once words is full, since its growth could move the strings and leave
  // them dangling. No null follows here, so the parser has to stop by argc, 401.
  for (const std::string& w : words) argv.push_back(w.c_str());
  const sarvel::CommandLine cmd = sarvel::parse_command_line(static_cast<int>(argv.size()), argv.data());
  ASSERT_EQ(cmd.error, "");
  ASSERT_EQ(cmd.recipients.size(), 200u);
  EXPECT_EQ(cmd.recipients[199], "u199@bbs");
}

}  // namespace
