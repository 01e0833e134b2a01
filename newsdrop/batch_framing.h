// The framing of a news batch, checked as the batch streams past: each
// article is a "#! rnews N" line and exactly N bytes after it, and the
// batch ends where an article ends.  A batch that ends inside an article
// was cut short; one whose counts do not lead from line to line cannot be
// shown to be whole.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace newsdrop {

// The count of an rnews line without its line end: "#! rnews", blanks,
// decimal digits, and nothing but blanks or a CR after them.  False when it
// is no such line.
bool rnews_count(std::string_view line, std::uint64_t& size);

class BatchFraming {
 public:
  // Takes the next bytes of the batch; false once the framing is broken
  // (see error()).
  bool feed(std::string_view bytes);
  // The batch has ended: true when it ended right after a whole article.
  bool end();

  // What is wrong, in a few words ("ends 12 bytes short of its last
  // article", ...).
  const std::string& error() const { return error_; }

 private:
  bool broken(std::string why);
  bool not_a_line(std::string_view line, std::uint64_t where);

  std::string line_;        // the part of an rnews line read so far
  std::uint64_t left_ = 0;  // bytes of the current article still to come
  std::uint64_t size_ = 0;  // the current article's count
  std::uint64_t at_ = 0;    // bytes taken so far
  bool broken_ = false;
  std::string error_;
};

}  // namespace newsdrop
