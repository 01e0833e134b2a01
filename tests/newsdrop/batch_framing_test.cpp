// The framing check gives the same answer however the batch is cut into
// the blocks it is fed in.
#include "newsdrop/batch_framing.h"

#include <gtest/gtest.h>

namespace {

// "" for a whole batch, else the error.
std::string checked(const std::string& batch, std::size_t block) {
  newsdrop::BatchFraming framing;
  // A block of 0 would never advance, so callers pass at least 1; substr shortens the last block
  // to the bytes that are left.
  for (std::size_t at = 0; at < batch.size(); at += block) {
    if (!framing.feed(std::string_view(batch).substr(at, block))) return framing.error();
  }
  // Only here can a batch that stops short be told, since feed cannot know that no more bytes
  // follow.
  return framing.end() ? "" : framing.error();
}

TEST(BatchFraming, EveryBlockSizeGivesTheSameAnswer) {
  // A line of 12 bytes and an article of 11 make 23, so whatever follows one copy is reported at
  // byte 23.
  const std::string a = "#! rnews 11\nFrom: a\n\nb\n";
  const std::string long_line = "#! rnews " + std::string(200, '1') + "\n";
  // Each batch is paired with its exact error, whose offsets count from the start of the batch,
  // not of the block being fed.
  const std::pair<std::string, std::string> cases[] = {
      {a + a, ""},
      {"#! rnews 0\n" + a + "#! RNEWS\t4 \r\nabcd", ""},
      {a + "#! rnews 00000000000000000000000000000000000000000000000000000000000011\nFrom: a\n\nb\n", ""},
      {a.substr(0, a.size() - 1), "ends 1 byte short of its last article of 11 bytes"},
      {a + "#! rnews 5\n", "ends 5 bytes short of its last article of 5 bytes"},
      {a + "#! rn", "ends inside a \"#! rnews\" line"},
      {a + "#! RNEWS 12", "ends inside a \"#! rnews\" line"},
      {a + "From: b\n", "has no \"#! rnews\" line at byte 23, where its counts put the next article"},
      {a + "x", "has no \"#! rnews\" line at byte 23, where its counts put the next article"},
      {a + "\n" + a, "has no \"#! rnews\" line at byte 23, where its counts put the next article"},
      {"#!  rnews 3\nabc", "has no \"#! rnews\" line at byte 0, where its counts put the next article"},
      {"#! rnews\n", "has a \"#! rnews\" line without a size at byte 0"},
      {"#! rnewsx 3\nabc", "has a \"#! rnews\" line without a size at byte 0"},
      {"#! rnews -3\nabc", "has a \"#! rnews\" line without a size at byte 0"},
      {"#! rnews 99999999999999999\nabc", "has a \"#! rnews\" line without a size at byte 0"},
      {a + long_line, "has a \"#! rnews\" line without a size at byte 23"},
      {a + std::string(300, 'x'),
       "has no \"#! rnews\" line at byte 23, where its counts put the next article"},
  };
  for (const auto& [batch, error] : cases) {
    // One byte at a time splits every line and count; 13 takes the first line of `a` with one byte
    // of its article; batch.size() feeds everything at once. No batch here is empty, so no block
    // is 0.
    for (std::size_t block :
         {std::size_t{1}, std::size_t{2}, std::size_t{5}, std::size_t{13}, batch.size()}) {
      SCOPED_TRACE(testing::Message() << batch.substr(0, 40) << " in blocks of " << block);
      EXPECT_EQ(checked(batch, block), error);
    }
  }
}

}  // namespace
