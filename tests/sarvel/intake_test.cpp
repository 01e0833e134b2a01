#include "sarvel/intake.h"

#include <gtest/gtest.h>

#include "common/packet.h"
#include "tests/support/failing_calls.h"
#include "tests/support/test_support.h"

namespace {

using sarvel::Message;
using test_support::TempDir;

struct RecipientCase {
  const char* line;
  std::vector<std::string> names;
};

TEST(SplitRecipients, SplitsAtBlanksAndCommasAfterTheFifthCharacter) {
  const RecipientCase cases[] = {
      {"TO: a@host, b@host\n", {"a@host", "b@host"}},
      {"To:a@host\n", {"@host"}},  // the character after the colon is passed over
      {"To: John Smith <js@host>\n", {"John", "Smith", "<js@host>"}},
      {"To: a@host, \n", {"a@host", ""}},  // the LF stands alone as a name
      {"To:\n", {""}},
      {"To: \n", {""}},
      {"To:", {""}},
      {"To: ,, ,", {",, ,"}},  // no name at all: the list itself, trimmed
      {"To: 1 2 3 4 5 6 7 8 9 10 11 12\n", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sarvel::split_recipients(c.line), c.names) << c.line;
  }
}

TEST(SplitRecipients, LongNamesKeepTheirFirst79Characters) {
  std::string name(100, 'x');
  auto names = sarvel::split_recipients("To: " + name + "@h b\n");
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0], std::string(79, 'x'));
  EXPECT_EQ(names[1], "b");
}

// Runs the intake over bytes given as a file read in text mode.
struct Intake {
  Message msg;
  std::string spool;
  std::int64_t spooled = 0;
  sarvel::SpoolResult result{};
};

Intake take_in(const std::string& bytes) {
  TempDir dir;
  test_support::write_file(dir / "in", bytes);
  auto in = dos::TextReader::open(test_support::plain_names(), dir / "in");
  Intake r;
  sarvel::read_header(*in, r.msg);
  auto tmp = dos::BinaryFile::anonymous(test_support::plain_names().calls());
  r.result = sarvel::spool_body(*in, *tmp, r.spooled);
  tmp->rewind();
  r.spool.resize(static_cast<std::size_t>(tmp->size()));
  tmp->read(r.spool.data(), r.spool.size());
  return r;
}

TEST(Intake, TakesTheLastOfEachHeaderAndSpoolsTheBodyWithCrLf) {
  Intake r = take_in(
      "From uucp Mon Jan  7\n"
      "from:   ann@x\n"
      "Date: first\n"
      "DATE: second\n"
      "To: a@h\n"
      "Cc: c@h\n"
      "to: b@h c@h\n"
      "Subject: \tTabbed\r\n"
      "\n"
      "abc\n\ndef");
  EXPECT_EQ(r.msg.fromname, "ann@x");
  EXPECT_EQ(r.msg.msgdate, "second");
  EXPECT_EQ(r.msg.subject, "\tTabbed");
  EXPECT_EQ(r.msg.toname, (std::vector<std::string>{"b@h", "c@h"}));
  EXPECT_EQ(r.spool, "abc\r\n\r\ndef");
  EXPECT_EQ(r.spooled, 10);
}

TEST(Intake, MessageWithoutEmptyLineHasAllHeadersAndNoBody) {
  Intake r = take_in("Subject: s\nTo: a@host, b@host\n");
  EXPECT_EQ(r.msg.toname, (std::vector<std::string>{"a@host", "b@host"}));
  EXPECT_EQ(r.spool, "");
  EXPECT_EQ(r.result, sarvel::SpoolResult::kOk);
}

TEST(Intake, LongLinesAreReadInChunks) {
  // A 300-character header line is examined as 255 characters and a rest;
  // the rest, beginning "To:", counts as a line of its own.
  std::string header = "X-Long: " + std::string(247, 'a') + "To: z@h\n";
  std::string body_line(600, 'b');
  Intake r = take_in(header + "\n" + body_line + "\n");
  EXPECT_EQ(r.msg.toname, (std::vector<std::string>{"z@h"}));
  EXPECT_EQ(r.spool, body_line + "\r\n");
}

TEST(Intake, ControlBytes) {
  using namespace std::string_literals;
  // CR bytes vanish, a NUL loses the rest of its chunk (line end included),
  // and Ctrl-Z ends the input.
  Intake r = take_in(
      "Subject: a\rb\0c\n\nl1\r\nl\0x\ny\nend\x1a"
      "after\n"s);
  EXPECT_EQ(r.msg.subject, "ab");
  EXPECT_EQ(r.spool, "l1\r\nly\r\nend");
}

TEST(Intake, OversizedBodyIsMeasuredButNotKeptWhole) {
  std::string line(99, 'x');
  std::string body;
  for (int i = 0; i < 1000; ++i) body += line + "\n";  // 101000 spooled bytes
  Intake r = take_in("To: a@h\n\n" + body);
  EXPECT_EQ(r.spooled, 101000);
  EXPECT_GT(r.spooled, drell::kMaxBody);
  // Written up to and including the line that goes past the limit: 317
  // lines of 101 bytes make 32017.
  std::string spooled;
  for (int i = 0; i < 317; ++i) spooled += line + "\r\n";
  EXPECT_EQ(r.spool, spooled);
}

}  // namespace
