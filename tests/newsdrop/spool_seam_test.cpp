// The drop through a disk that it cannot tell from a real one: the order
// of its writes, flushes and links, failed flushes, a refused link, a file
// system without nameless files, and one that fills up as it is written.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "common/fatal.h"
#include "newsdrop/drop.h"
#include "newsdrop/spool_name.h"
#include "tests/newsdrop/memory_source.h"
#include "tests/newsdrop/packed.h"
#include "tests/support/failing_calls.h"
#include "tests/support/test_support.h"

namespace {

using newsdrop_test::MemorySource;
using newsdrop_test::packed;
using newsdrop_test::Packing;
using test_support::list_dir;

class SpoolSeam : public ::testing::Test {
 protected:
  // The drop's message, or "" when it spooled.
  std::string drop(const std::string& input, std::uint64_t min_free = 0, const std::string& text = "1M") {
    newsdrop::DropSettings settings;
    settings.min_free = min_free;
    settings.min_free_text = text;
    MemorySource in(input);
    try {
      path = newsdrop::drop_batch(calls.names, in, spool, settings);
    } catch (const drell::FatalError& e) {
      return e.message;
    }
    return "";
  }

  test_support::TempDir dir;
  std::string spool = dir.path();
  // Every call noted, the chosen fsync refused, the free space shrinking
  // with what is written.
  test_support::FailingCalls calls;
  std::string path;
};

const std::string kBatch = "#! rnews 11\nFrom: a\n\nb\n";

TEST_F(SpoolSeam, TheBatchIsOnDiskBeforeItsNameAndTheNameBeforeTheEnd) {
  ASSERT_EQ(drop(packed(kBatch, Packing::kGzip)), "");
  const std::vector<std::string> expected = {"open 1", "write 1",    "fsync 1", "close 1", "link",
                                             "unlink", "open dir 2", "fsync 2", "close 2"};
  EXPECT_EQ(calls.made, expected);
  EXPECT_EQ(test_support::read_file(path), kBatch);
  EXPECT_EQ(list_dir(spool).size(), 1u);
}

TEST_F(SpoolSeam, ABareArticleIsOnDiskBeforeItsNameToo) {
  ASSERT_EQ(drop("From: a\n\nbody\n"), "");
  const std::vector<std::string> expected = {"open 1",  "open 2",     "write 2", "write 1",
                                             "close 2", "fsync 1",    "close 1", "link",
                                             "unlink",  "open dir 3", "fsync 3", "close 3"};
  EXPECT_EQ(calls.made, expected);
  EXPECT_EQ(test_support::read_file(path), "#! rnews 14\nFrom: a\n\nbody\n");
}

// A file system that cannot make a file without a name: the scratch copy
// gets a hidden name, gone before the drop ends.
TEST_F(SpoolSeam, AScratchFileWithANameIsGoneAtTheEnd) {
  calls.no_tmpfile = true;
  ASSERT_EQ(drop("From: a\n\nbody\n"), "");
  EXPECT_EQ(test_support::read_file(path), "#! rnews 14\nFrom: a\n\nbody\n");
  EXPECT_EQ(list_dir(spool).size(), 1u) << ::testing::PrintToString(list_dir(spool));
}

TEST_F(SpoolSeam, AFailedFlushOfTheFileSpoolsNothing) {
  calls.fail_fsync_at = 1;
  const std::string message = drop(kBatch);
  EXPECT_EQ(message.rfind("Could not flush " + spool + ".newsdrop-", 0), 0u) << message;
  EXPECT_NE(message.find(".tmp to disk: Input/output error.\n"), std::string::npos) << message;
  EXPECT_EQ(std::count(calls.made.begin(), calls.made.end(), "link"), 0);
  EXPECT_TRUE(list_dir(spool).empty());
}

TEST_F(SpoolSeam, AFailedFlushOfTheDirectoryIsReported) {
  calls.fail_fsync_at = 2;
  const std::string message = drop(kBatch);
  EXPECT_EQ(message.rfind("Could not flush the directory of " + spool + "N", 0), 0u) << message;
  EXPECT_NE(message.find(".DAT to disk: Input/output error.\n"), std::string::npos) << message;
}

TEST_F(SpoolSeam, ARefusedLinkSpoolsNothing) {
  calls.fail_link = true;
  const std::string message = drop(kBatch);
  EXPECT_EQ(message.rfind("Could not name " + spool + ".newsdrop-", 0), 0u) << message;
  EXPECT_NE(message.find(".tmp in " + spool + ": Operation not permitted.\n"), std::string::npos) << message;
  EXPECT_TRUE(list_dir(spool).empty()) << ::testing::PrintToString(list_dir(spool));
}

TEST_F(SpoolSeam, ABombStopsAtTheReserve) {
  const std::string zeros(24 << 20, '\0');
  const std::string bombs[] = {
      packed("#! rnews " + std::to_string(zeros.size()) + "\n" + zeros, Packing::kBzip2),
      packed(zeros, Packing::kBzip2), packed(zeros, Packing::kGzip)};
  for (const auto& bomb : bombs) {
    calls.made.clear();
    calls.written = 0;
    calls.free_space = 10 << 20;
    EXPECT_EQ(drop(bomb, 2 << 20, "2M"), "less than 2M free in " + spool + ", batch left for a later try\n");
    EXPECT_LE(calls.written, 8u << 20);
    EXPECT_GT(calls.written, 7u << 20);  // up to the reserve, in blocks
    EXPECT_TRUE(list_dir(spool).empty());
    EXPECT_EQ(std::count(calls.made.begin(), calls.made.end(), "link"), 0);
  }
}

TEST_F(SpoolSeam, NoReserveAsksForNoFreeSpace) {
  calls.free_space = 0;  // would refuse every write if asked
  EXPECT_EQ(drop(kBatch, 0), "");
  EXPECT_EQ(drop(kBatch, 1, "1"), "less than 1 free in " + spool + ", batch left for a later try\n");
}

// The importer takes batches in the byte order of their names.
TEST(SpoolName, LaterSecondsSortLaterAcrossEveryDigitCount) {
  const std::int64_t times[] = {0,         9,          10,         99999,      100000,
                                999999999, 1000000000, 1000000001, 1799999999, 9999999999};
  for (std::size_t i = 1; i < std::size(times); ++i) {
    SCOPED_TRACE(times[i]);
    EXPECT_LT(newsdrop::spool_name(times[i - 1], 99999, 9), newsdrop::spool_name(times[i], 1, 0));
  }
  EXPECT_EQ(newsdrop::spool_name(999999999, 42, 0), "N0999999999-42-0.DAT");
  EXPECT_EQ(newsdrop::spool_name(1000000000, 42, 3), "N1000000000-42-3.DAT");
}

// A converter that throws on every article, and what it was told.
class ThrowingConverter : public newsdrop::ArticleConverter {
 public:
  std::string convert(std::string_view, std::string&) override { throw std::runtime_error("no way"); }
  std::unique_ptr<ArticleConverter> another() const override { return std::make_unique<ThrowingConverter>(); }
  void tell(std::uint64_t number, std::string_view notes) override {
    told += std::to_string(number) + ": " + std::string(notes);
  }
  std::string told;
};

// An article the converter throws on is spooled as it came, with a note,
// whether it came bare or in a batch.
TEST_F(SpoolSeam, AnArticleTheConverterThrowsOnIsSpooledAsItCame) {
  for (const bool bare : {true, false}) {
    ThrowingConverter converter;
    newsdrop::DropSettings settings;
    settings.min_free = 0;
    settings.converter = &converter;
    const std::string input = bare ? "From: a\n\nb\n" : kBatch;
    MemorySource in(input);
    path = newsdrop::drop_batch(calls.names, in, spool, settings);
    EXPECT_EQ(test_support::read_file(path), kBatch) << bare;
    EXPECT_EQ(converter.told, "1: not converted (no way), spooled as it came\n") << bare;
    ::unlink(path.c_str());
  }
}

}  // namespace
