// The conversion of articles by the readable library.
#include "newsdrop/article_converter.h"
#include "readable/charset.h"
#include "readable/charset_key.h"
#include "readable/convert.h"

namespace newsdrop {
namespace {

class ReadableArticles : public ArticleConverter {
 public:
  explicit ReadableArticles(std::function<void(const std::string&)> complain)
      : complain_(std::move(complain)) {}

  bool open(const std::string& charset) { return bbs_.open(charset); }

  std::string convert(std::string_view article) override {
    ++articles_;
    std::string notes;
    std::string out = readable::convert_message(article, bbs_, notes);
    // One line per note, naming the article by its place in the batch.
    for (std::size_t at = 0; at < notes.size();) {
      std::size_t lf = notes.find('\n', at);
      if (lf == std::string::npos) lf = notes.size();
      complain_("article " + std::to_string(articles_) + ": " + notes.substr(at, lf - at));
      at = lf + 1;
    }
    return out;
  }

 private:
  readable::BbsCharset bbs_;
  std::function<void(const std::string&)> complain_;
  unsigned long articles_ = 0;
};

}  // namespace

std::unique_ptr<ArticleConverter> bbs_converter(dos::NameResolver& names, const std::string& bbs_dir,
                                                std::function<void(const std::string&)> complain) {
  const std::string charset = readable::read_charset_key(names, bbs_dir);
  if (charset.empty()) return nullptr;
  auto converter = std::make_unique<ReadableArticles>(complain);
  if (!converter->open(charset)) {
    complain("unknown character set \"" + charset + "\" in the CHARSET key of " + bbs_dir +
             "TAMB.INI, batch spooled unconverted");
    return nullptr;
  }
  return converter;
}

}  // namespace newsdrop
