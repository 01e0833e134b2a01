// One plain news batch dropped with a conversion step set, as the CHARSET
// key of TAMB.INI sets one: each article converted (here by a stand-in
// that changes sizes: every 'x' dropped, every 'y' doubled) on the drop's
// worker threads and spooled behind a new "#! rnews" line.
//
// Checked against a reading of the input by its counts made here: a batch
// that is whole by its counts is spooled as exactly its articles, each
// converted, in order, behind the line of its new size, and each article
// holding an 'n' is told of by its number, in order; a batch that is not
// whole stops the drop with its framing message and leaves nothing; a bare
// article is spooled converted behind its line.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/fatal.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/rnews_counts.h"
#include "newsdrop/article_converter.h"
#include "newsdrop/batch_form.h"
#include "newsdrop/byte_source.h"
#include "newsdrop/drop.h"
#include "tests/newsdrop/memory_source.h"

namespace {

std::string stand_in(std::string_view article) {
  std::string out;
  for (char c : article) {
    if (c == 'x') continue;
    out += c;
    if (c == 'y') out += c;
  }
  return out;
}

class StandIn : public newsdrop::ArticleConverter {
 public:
  explicit StandIn(std::vector<std::uint64_t>* told) : told_(told) {}
  std::string convert(std::string_view article, std::string& notes) override {
    if (article.find('n') != std::string_view::npos) notes += "an n\n";
    return stand_in(article);
  }
  std::unique_ptr<ArticleConverter> another() const override { return std::make_unique<StandIn>(nullptr); }
  void tell(std::uint64_t number, std::string_view notes) override {
    fuzz::check(told_ != nullptr, "a worker's converter was told of a note");
    fuzz::check(notes == "an n\n", "a note told not as it was made");
    told_->push_back(number);
  }

 private:
  std::vector<std::uint64_t>* told_;
};

const std::string& spool() {
  static const std::string dir = [] {
    const std::string d = fuzz::private_dir() + "SPOOL/";
    fuzz::check(::mkdir(d.c_str(), 0700) == 0, "cannot make the spool directory");
    return d;
  }();
  return dir;
}

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::quiet_stdout();
  const std::string_view input = fuzz::as_text(data, size);
  if (newsdrop::classify_input(input.substr(0, newsdrop::kHeadSize)).form != newsdrop::InputForm::kPlain)
    return 0;  // compressed input is the drop harness's
  const std::string& dir = spool();
  std::vector<std::uint64_t> told;
  StandIn converter(&told);
  newsdrop::DropSettings settings;
  settings.min_free = 0;
  settings.converter = &converter;
  newsdrop_test::MemorySource in(input, 1000);
  std::string path, message;
  try {
    path = newsdrop::drop_batch(fuzz::names(), in, dir, settings);
  } catch (const drell::FatalError& e) {
    message = e.message;
  }
  const std::vector<std::string> names = fuzz::entries(dir);
  std::string content;
  if (!path.empty()) {
    fuzz::check(names.size() == 1, "a drop that did not leave exactly one data file");
    content = fuzz::read_back(path);
    ::unlink(path.c_str());
  } else {
    fuzz::check(names.empty(), "a drop that stopped or had nothing to spool left a file");
  }
  if (size == 0) return 0;

  std::vector<std::string_view> articles;
  if (!newsdrop::is_batch(input)) {
    articles.push_back(input);
  } else if (!fuzz::articles_by_counts(input, 127, articles)) {  // a longer line is no rnews line
    fuzz::check(starts_with(message, "The batch on standard input "), "a batch not whole was not refused");
    return 0;
  }
  fuzz::check(message.empty(), "a whole batch was refused");
  std::string expected;
  std::vector<std::uint64_t> notes;
  for (std::size_t i = 0; i < articles.size(); ++i) {
    const std::string converted = stand_in(articles[i]);
    expected += newsdrop::rnews_line(static_cast<long long>(converted.size())) + converted;
    if (articles[i].find('n') != std::string_view::npos) notes.push_back(i + 1);
  }
  fuzz::check(content == expected, "articles not spooled converted, in order, behind their new counts");
  fuzz::check(told == notes, "notes not told by the numbers of their articles, in order");
  return 0;
}
