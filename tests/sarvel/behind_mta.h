// What the tests of sarvel behind a real mail transport share: a BBS of
// two gateways in the transport's directory, all the BBS user's, and the
// packets it was given, read back.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "common/packet_reader.h"
#include "platform/clock.h"
#include "tests/sarvel/transport_message.h"
#include "tests/support/packet_bytes.h"
#include "tests/support/private_mta.h"
#include "tests/support/test_support.h"

namespace behind_mta {

// How often `what` stands in `text`.
inline std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class SarvelBehindMta : public ::testing::Test {
 protected:
  // The BBS in `mta`'s directory: sarvel, TAMB.INI with the gateways
  // bbs.example.org (net/) and other.example.org (net2/) and the lines
  // `ini_extra`, all the BBS user's.
  void lay_bbs(const test_support::PrivateMta& mta, const std::string& ini_extra = "") {
    mta_ = &mta;
    test_support::make_dirs(bbs() + "net");
    test_support::make_dirs(bbs() + "net2");
    std::filesystem::copy_file(SARVEL_BIN, bbs() + "sarvel");
    ::chmod((bbs() + "sarvel").c_str(), 0755);
    test_support::write_file(bbs() + "TAMB.INI", "[DRELL]\r\nLOGFILE=Yes\r\nGATEWAY bbs.example.org " +
                                                     bbs() + "net/ " + bbs() +
                                                     "spool 12 7\r\nGATEWAY other.example.org " + bbs() +
                                                     "net2/ " + bbs() + "spool2 30 8\r\n" + ini_extra);
    for (const char* p : {"", "net", "net2", "sarvel", "TAMB.INI"}) own(bbs() + p);
  }

  std::string bbs() const { return mta_->path() + "bbs/"; }
  void own(const std::string& path) const {
    ASSERT_EQ(::chown(path.c_str(), mta_->bbs_uid(), mta_->bbs_gid()), 0) << path;
  }

  // The packets of a file, each with `daten` checked and zeroed, sorted:
  // a transport may deliver recipients in parallel, in no fixed order.
  std::vector<std::string> packets(const std::string& file) const {
    const std::string bytes = test_support::read_file(file);
    auto run = drell::split_packets(bytes);
    EXPECT_TRUE(run.whole) << file;
    std::vector<std::string> out;
    for (std::size_t i = 0; i < run.packets.size(); ++i) {
      const std::size_t end = i + 1 < run.packets.size() ? run.packets[i + 1].offset : bytes.size();
      std::string p = bytes.substr(run.packets[i].offset, end - run.packets[i].offset);
      out.push_back(test_support::undated(p, before, dos::now()));
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  // The second gateway's packet file made root's and read-only, so that
  // a delivery to it fails; and made the BBS user's and writable again.
  void lock_second_gateway() {
    test_support::write_file(bbs() + "net2/P28.NET", "");
    ::chmod((bbs() + "net2/P28.NET").c_str(), 0444);
  }
  void unlock_second_gateway() {
    own(bbs() + "net2/P28.NET");
    ::chmod((bbs() + "net2/P28.NET").c_str(), 0600);
  }

  // What the list message leaves, sent to john.smith, mary and 12-34 at
  // bbs.example.org: a packet each in the first gateway, none in the
  // second, three deliveries logged.
  void expect_three_delivered() const {
    std::vector<std::string> expected = {
        test_support::packet_bytes(12, 0, 7, 7, 0,
                                   std::string("JOHN SMITH\0", 11) + transport_message::kTexts),
        test_support::packet_bytes(12, 0, 7, 7, 0, std::string("MARY\0", 5) + transport_message::kTexts),
        test_support::packet_bytes(34, 12, 7, 2, 0, transport_message::kTexts),
    };
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(packets(bbs() + "net/P28.NET"), expected);
    EXPECT_FALSE(test_support::file_exists(bbs() + "net2/P28.NET"));
    EXPECT_EQ(count(test_support::read_file(bbs() + "DRELL.LOG"), "delivered.\r\r\n"), 3u);
  }

  // The packet of mary@other.example.org in the second gateway.
  static std::vector<std::string> mary_in_second_gateway() {
    return {test_support::packet_bytes(30, 0, 8, 7, 0, std::string("MARY\0", 5) + transport_message::kTexts)};
  }

  std::int64_t before = dos::now();

 private:
  const test_support::PrivateMta* mta_ = nullptr;
};

}  // namespace behind_mta
