/*
 * Checks a batch's framing as it streams by, in pieces of any size. feed() alternates between two
 * states: while left_ is above zero it counts off article bytes unseen, otherwise it gathers a
 * line in line_ and takes the next count from it. end() must follow the last feed(), since only it
 * can tell a cut batch from a whole one. The first error sticks.
 */
#include "newsdrop/batch_framing.h"

#include <cstring>

#include "common/format.h"
#include "common/rnews.h"

namespace newsdrop {
namespace {

// No rnews line is longer: a longer one is not one.
constexpr std::size_t kLineLimit = 128;
// Counts beyond this are no article's.
constexpr std::uint64_t kSizeLimit = std::uint64_t{1} << 50;

bool blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

bool rnews_count(std::string_view line, std::uint64_t& size) {
  if (!drell::is_rnews_line(line)) return false;
  std::size_t i = drell::kRnews.size();
  if (i >= line.size() || !blank(line[i])) return false;
  while (i < line.size() && blank(line[i])) ++i;
  const std::size_t digits = i;
  size = 0;
  while (i < line.size() && line[i] >= '0' && line[i] <= '9') {
    size = size * 10 + static_cast<unsigned>(line[i] - '0');
    // Checked after each digit, so the next multiplication by ten starts from at most 2^50 and
    // cannot wrap 64 bits.
    if (size > kSizeLimit) return false;
    ++i;
  }
  if (i == digits) return false;
  while (i < line.size() && (blank(line[i]) || line[i] == '\r')) ++i;
  return i == line.size();
}

bool BatchFraming::broken(std::string why) {
  broken_ = true;
  error_ = std::move(why);
  return false;
}

bool BatchFraming::not_a_line(std::string_view line, std::uint64_t where) {
  if (drell::is_rnews_line(line))
    return broken(drell::format("has a \"#! rnews\" line without a size at byte %llu",
                                static_cast<unsigned long long>(where)));
  return broken(drell::format("has no \"#! rnews\" line at byte %llu, where its counts put the next article",
                              static_cast<unsigned long long>(where)));
}

bool BatchFraming::feed(std::string_view bytes) {
  if (broken_) return false;
  while (!bytes.empty()) {
    if (left_ > 0) {
      const std::uint64_t n = left_ < bytes.size() ? left_ : bytes.size();
      left_ -= n;
      at_ += n;
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    const char* lf = static_cast<const char*>(std::memchr(bytes.data(), '\n', bytes.size()));
    const std::size_t n = lf != nullptr ? static_cast<std::size_t>(lf - bytes.data()) + 1 : bytes.size();
    // at_ already includes the part of the line held from earlier calls, so taking it off gives
    // the byte where the line began.
    const std::uint64_t start = at_ - line_.size();
    // n counts the LF too, so a line may hold 127 bytes before it. The check also bounds line_
    // when no LF ever comes.
    if (line_.size() + n > kLineLimit) return not_a_line(line_ + std::string(bytes.substr(0, 16)), start);
    line_.append(bytes.data(), n);
    at_ += n;
    bytes.remove_prefix(n);
    if (lf == nullptr) continue;
    line_.pop_back();
    if (!rnews_count(line_, size_)) return not_a_line(line_, start);
    line_.clear();
    // A count of 0 leaves left_ at zero, and the next byte begins another line.
    left_ = size_;
  }
  return true;
}

bool BatchFraming::end() {
  if (broken_) return false;
  // After "#! rnews 10" and 4 bytes of article, left_ is 6: the batch ends 6 bytes short.
  if (left_ > 0) {
    return broken(drell::format("ends %llu byte%s short of its last article of %llu bytes",
                                static_cast<unsigned long long>(left_), left_ == 1 ? "" : "s",
                                static_cast<unsigned long long>(size_)));
  }
  if (line_.empty()) return true;
  // What is left would begin an rnews line: the batch was cut inside it.
  const std::size_t n = line_.size() < drell::kRnews.size() ? line_.size() : drell::kRnews.size();
  // A shorter rest is compared with as much of the prefix as it has: "#! rn" counts as a cut line,
  // "hello" does not.
  if (drell::is_rnews_line(line_) ||
      ascii::iequal(std::string_view(line_).substr(0, n), drell::kRnews.substr(0, n)))
    return broken("ends inside a \"#! rnews\" line");
  return not_a_line(line_, at_ - line_.size());
}

}  // namespace newsdrop
