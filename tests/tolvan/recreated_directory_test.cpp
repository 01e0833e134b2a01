// A run goes on while the sysop (or a script) takes a directory away and
// makes it again, in another letter case or in its own: the network
// directory, the spool directory, the temporary directory.  (End to end
// through the gateway pass: a run's binary gives a test no moment between
// two of its passes.)  The run's
// resolver remembers each directory it resolved; what it remembers of one
// that is gone must not send the run to where it was.  Each gateway pass
// after the change posts its batch into the directory as it now is, and
// deletes the batch, as a run whose resolver remembers nothing does.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/fatal.h"
#include "common/packet_reader.h"
#include "tests/support/failing_calls.h"
#include "tests/support/test_support.h"
#include "tolvan/driver.h"

namespace {

using test_support::file_exists;
using test_support::read_file;
using test_support::write_file;

class RecreatedDirectory : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    st.path = dir.path();
    // The GATEWAY directories are upper-cased when read: on this disk they
    // are found ignoring case, and then remembered.
    write_file(st.path + "TAMB.INI",
               "[DRELL]\r\nGATEWAY news " + dir.path() + "net/ " + dir.path() + "spool/ 1 12\r\n");
    write_file(st.path + "NEWS.LST", "5 comp.a\r\n");
    test_support::make_dirs(dir / "net");
    test_support::make_dirs(dir / "spool");
    test_support::make_dirs(dir / "tmp");
    st.tempdir = dir / "TMP/";
  }

  // One gateway pass over a batch of one article put in `spool`; false
  // (with the message in `failure`) when the pass stopped.
  bool pass_with_batch(const std::string& spool, const std::string& batch) {
    write_file(dir / (spool + "/" + batch), "#! rnews\nNewsgroups: comp.a\n\nbody of " + batch + "\n");
    failure.clear();
    test_support::printed([&] {
      try {
        tolvan::gateway_pass(st, 1);
      } catch (const drell::FatalError& e) {
        failure = e.message;
      }
    });
    return failure.empty();
  }

  // The bodies of the packets in `net`/P1.NET, in order.
  std::vector<std::string> bodies(const std::string& net) {
    std::vector<std::string> out;
    for (const auto& p : drell::split_packets(read_file(dir / (net + "/P1.NET"))).packets)
      out.push_back(p.body);
    return out;
  }

  void remake(const std::string& from, const std::string& to) {
    std::filesystem::remove_all(dir / from);
    test_support::make_dirs(dir / to);
  }

  test_support::TempDir dir;
  test_support::FailingCalls calls;
  dos::NameResolver names{calls, GetParam()};
  tolvan::RunState st{names};
  std::string failure;
};

TEST_P(RecreatedDirectory, EachPassFindsTheDirectoriesAsTheyNowAre) {
  ASSERT_TRUE(pass_with_batch("spool", "A.DAT")) << failure;
  EXPECT_EQ(bodies("net"), (std::vector<std::string>{"body of A.DAT\r\n"}));

  // The network directory made again in another letter case, then again
  // in its own.
  remake("net", "NET");
  ASSERT_TRUE(pass_with_batch("spool", "B.DAT")) << failure;
  EXPECT_EQ(bodies("NET"), (std::vector<std::string>{"body of B.DAT\r\n"}));
  remake("NET", "NET");
  ASSERT_TRUE(pass_with_batch("spool", "C.DAT")) << failure;
  EXPECT_EQ(bodies("NET"), (std::vector<std::string>{"body of C.DAT\r\n"}));

  // The spool directory, and the temporary directory, made again in
  // another letter case: the batch is found, posted and deleted.
  remake("spool", "Spool");
  remake("tmp", "Tmp");
  ASSERT_TRUE(pass_with_batch("Spool", "D.DAT")) << failure;
  EXPECT_EQ(bodies("NET"), (std::vector<std::string>{"body of C.DAT\r\n", "body of D.DAT\r\n"}));
  EXPECT_FALSE(file_exists(dir / "Spool/D.DAT"));
  EXPECT_TRUE(test_support::list_dir(dir / "Tmp").empty());
  EXPECT_FALSE(file_exists(dir / "spool"));
  EXPECT_FALSE(file_exists(dir / "tmp"));
}

INSTANTIATE_TEST_SUITE_P(Resolvers, RecreatedDirectory, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Remembering" : "Plain"; });

}  // namespace
