// The address rules: what a recipient's text (after the alias) addresses.
#include <gtest/gtest.h>

#include <string>

#include "sarvel/delivery.h"

namespace {

TEST(ParseAddress, Table) {
  struct {
    std::string recipient, host, username;
    unsigned usernum, nodenum;
  } cases[] = {
      {"JOHN.SMITH@BBS.EXAMPLE.ORG", "BBS.EXAMPLE.ORG", "JOHN SMITH", 0, 0},
      {"12-34@BBS", "BBS", "12", 12, 34},
      {"JOHN-5@BBS", "BBS", "JOHN", 0, 5},
      {"MARY-ANN@OTHER", "OTHER", "MARY", 0, 0},  // no digits: no node
      {"A.B-12", "", "A B", 0, 12},
      {"12.5-3@X", "X", "12.5", 12, 3},  // a number keeps its dots
      {"0-5@X", "X", "0", 0, 5},         // user 0 is a name
      {"-7@X", "X", "", 0, 7},
      // The reserved names go to user 1, in any letter case, also with a node.
      {"POSTMASTER", "", "POSTMASTER", 1, 0},
      {"ROOT-5@OTHER.NET", "OTHER.NET", "ROOT", 1, 5},
      {"sysadmin@bbs", "bbs", "sysadmin", 1, 0},
      {"NEWS@BBS", "BBS", "NEWS", 1, 0},
      {"SYS.ADMIN", "", "SYS ADMIN", 0, 0},
      {"POSTMASTERS", "", "POSTMASTERS", 0, 0},
      // The first '@' and the first '-' split.
      {"A@B@BBS", "B@BBS", "A", 0, 0},
      {"X--1@BBS", "BBS", "X", 0, 65535},
      {"1-2-3@BBS", "BBS", "1", 1, 2},
      {"A@B-9", "B-9", "A", 0, 0},
      {"70000-65537@H", "H", "70000", 4464, 1},  // the low 16 bits
      {"@HOST", "HOST", "", 0, 0},
      {"", "", "", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.recipient);
    const sarvel::LocalAddress a = sarvel::parse_address(c.recipient);
    EXPECT_EQ(a.host, c.host);
    EXPECT_EQ(a.username, c.username);
    EXPECT_EQ(a.usernum, c.usernum);
    EXPECT_EQ(a.nodenum, c.nodenum);
  }
}

}  // namespace
