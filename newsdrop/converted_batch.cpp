#include "newsdrop/converted_batch.h"

#include <algorithm>
#include <cstring>

#include "common/fatal.h"
#include "common/format.h"
#include "common/rnews.h"
#include "newsdrop/batch_form.h"

namespace newsdrop {
namespace {

constexpr std::size_t kBlock = 64 * 1024;

// The count of an rnews line that the framing check has taken.
std::uint64_t rnews_size(std::string_view line) {
  std::uint64_t size = 0;
  std::size_t i = drell::kRnews.size();
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) size = size * 10 + (line[i] - '0');
  return size;
}

}  // namespace

ConvertedBatch::ConvertedBatch(ByteSource& batch, ArticleConverter& converter, std::string whose)
    : batch_(batch), converter_(converter), whose_(std::move(whose)), block_(kBlock) {}

void ConvertedBatch::broken() const {
  drell::fail(drell::format("%s %s.\n", whose_.c_str(), framing_.error().c_str()));
}

bool ConvertedBatch::next(std::string_view& bytes, std::size_t most) {
  if (block_at_ == block_end_) {
    if (ended_ || failed_) return false;
    const long n = batch_.read(block_.data(), block_.size());
    if (n < 0) {
      failed_ = true;
      return false;
    }
    if (n == 0) {
      ended_ = true;
      if (!framing_.end()) broken();
      return false;
    }
    block_at_ = 0;
    block_end_ = static_cast<std::size_t>(n);
  }
  bytes = std::string_view(block_.data() + block_at_, std::min(most, block_end_ - block_at_));
  block_at_ += bytes.size();
  if (!framing_.feed(bytes)) broken();
  return true;
}

// Reads the next article and makes what it gives; false at the end of the
// batch or on a failed read.
bool ConvertedBatch::take_article() {
  out_.clear();
  out_at_ = 0;
  // The rnews line: the framing check stops the drop on anything else.
  std::string line;
  std::string_view bytes;
  while (line.empty() || line.back() != '\n') {
    if (block_at_ < block_end_) {
      const char* start = block_.data() + block_at_;
      const void* lf = std::memchr(start, '\n', block_end_ - block_at_);
      const std::size_t n = lf ? static_cast<const char*>(lf) - start + 1 : block_end_ - block_at_;
      if (!next(bytes, n)) return false;
    } else if (!next(bytes, 0)) {
      return false;
    }
    line.append(bytes);
  }
  const std::uint64_t size = rnews_size(line);
  if (size > kConvertLimit) {
    out_ = std::move(line);
    stream_left_ = size;
    return true;
  }
  std::string article;
  article.reserve(static_cast<std::size_t>(size));
  while (article.size() < size) {
    if (!next(bytes, static_cast<std::size_t>(size - article.size()))) return false;
    article.append(bytes);
  }
  std::string converted = converter_.convert(article);
  article = std::string();
  out_ = rnews_line(static_cast<long long>(converted.size()));
  out_ += converted;
  return true;
}

long ConvertedBatch::read(char* data, std::size_t size) {
  if (size == 0) return 0;
  while (out_at_ == out_.size()) {
    if (stream_left_ > 0) {
      std::string_view bytes;
      if (!next(bytes, static_cast<std::size_t>(std::min<std::uint64_t>(stream_left_, size)))) break;
      stream_left_ -= bytes.size();
      std::memcpy(data, bytes.data(), bytes.size());
      return static_cast<long>(bytes.size());
    }
    if (!take_article()) break;
  }
  if (out_at_ < out_.size()) {
    const std::size_t n = std::min(size, out_.size() - out_at_);
    std::memcpy(data, out_.data() + out_at_, n);
    out_at_ += n;
    return static_cast<long>(n);
  }
  return failed_ ? -1 : 0;
}

}  // namespace newsdrop
