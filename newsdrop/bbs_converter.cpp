// The conversion of articles by the readable library.
#include "newsdrop/article_converter.h"
#include "readable/charset.h"
#include "readable/charset_key.h"
#include "readable/convert.h"
#include "readable/html_text.h"

namespace newsdrop {
namespace {

// Needs a successful open() before convert(), which hands bbs_ to the library on each call.
class ReadableArticles : public ArticleConverter {
 public:
  explicit ReadableArticles(std::function<void(const std::string&)> complain)
      : complain_(std::move(complain)) {}

  bool open(const std::string& charset) { return bbs_.open(charset); }

  std::string convert(std::string_view article, std::string& notes) override {
    return readable::convert_message(article, bbs_, notes);
  }

  std::unique_ptr<ArticleConverter> another() const override {
    // The new converter opens the same set by name into its own bbs_, so two threads do not share
    // one; both report through copies of the same callback, which may therefore be called from
    // either.
    auto other = std::make_unique<ReadableArticles>(complain_);
    other->open(bbs_.name());
    return other;
  }

  // One line per note, naming the article by its place in the batch.
  void tell(std::uint64_t number, std::string_view notes) override {
    for (std::size_t at = 0; at < notes.size();) {
      std::size_t lf = notes.find('\n', at);
      // A last note without LF runs to the end; at then passes the size and ends the loop. For
      // "a\nb" the two calls get "a" and "b".
      if (lf == std::string::npos) lf = notes.size();
      complain_("article " + std::to_string(number) + ": " + std::string(notes.substr(at, lf - at)));
      at = lf + 1;
    }
  }

 private:
  readable::BbsCharset bbs_;
  std::function<void(const std::string&)> complain_;
};

}  // namespace

std::unique_ptr<ArticleConverter> bbs_converter(dos::NameResolver& names, const std::string& bbs_dir,
                                                std::function<void(const std::string&)> complain) {
  const std::string charset = readable::read_charset_key(names, bbs_dir);
  // No key means no conversion was asked for, so nothing is said.
  if (charset.empty()) return nullptr;
  // Copied rather than moved, because the failure branch below still calls complain.
  auto converter = std::make_unique<ReadableArticles>(complain);
  if (!converter->open(charset)) {
    complain("unknown character set \"" + charset + "\" in the CHARSET key of " + bbs_dir +
             "TAMB.INI, batch spooled unconverted");
    return nullptr;
  }
  // Articles may be converted on several threads at once.
  readable::prepare_html_parser();
  return converter;
}

}  // namespace newsdrop
