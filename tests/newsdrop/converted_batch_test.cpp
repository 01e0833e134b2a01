// The batch converted article by article: how much of it is held at once.
#include "newsdrop/converted_batch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "tests/newsdrop/memory_source.h"

namespace {

// Each article becomes "x", its conversions counted over every copy.
class CountingConverter : public newsdrop::ArticleConverter {
 public:
  explicit CountingConverter(std::atomic<long>& count) : count_(count) {}
  std::string convert(std::string_view, std::string&) override {
    ++count_;
    return "x";
  }
  std::unique_ptr<ArticleConverter> another() const override {
    return std::make_unique<CountingConverter>(count_);
  }
  void tell(std::uint64_t, std::string_view) override {}

 private:
  std::atomic<long>& count_;
};

TEST(ConvertedBatch, EmptyArticlesAreReadAheadNoFurtherThanOthers) {
  // A batch of empty articles (an rnews line each) is taken in runs of
  // about kRunBytes of the batch as well: the first bytes given out do not
  // wait for the whole batch to be converted and held.
  std::string batch;
  constexpr long kArticles = 1000000;
  for (long i = 0; i < kArticles; ++i) batch += "#! rnews 0\n";
  for (const bool plain : {true, false}) {
    std::atomic<long> count{0};
    CountingConverter converter(count);
    newsdrop_test::MemorySource source(batch);
    long converted_at_first = 0, total = 0;
    {
      newsdrop::ConvertedBatch converted(source, converter, "The batch", plain);
      char block[64];
      long n = converted.read(block, sizeof block);
      ASSERT_GT(n, 0);
      converted_at_first = count.load();
      total += n;
      while ((n = converted.read(block, sizeof block)) > 0) total += n;
      ASSERT_EQ(n, 0);
    }
    const long run_articles = static_cast<long>(newsdrop::ConvertedBatch::kRunBytes / 11) + 1;
    EXPECT_LE(converted_at_first, 2 * 4 * run_articles) << plain;  // a window of at most 2 runs per thread
    EXPECT_EQ(count.load(), kArticles);
    EXPECT_EQ(total, kArticles * static_cast<long>(std::string("#! rnews 1\nx").size()));
  }
}

}  // namespace
