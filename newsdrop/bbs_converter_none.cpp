// A build without the MIME libraries: batches pass as they came.
#include "newsdrop/article_converter.h"
#include "readable/charset_key.h"

namespace newsdrop {

std::unique_ptr<ArticleConverter> bbs_converter(dos::NameResolver& names, const std::string& bbs_dir,
                                                std::function<void(const std::string&)> complain) {
  const std::string charset = readable::read_charset_key(names, bbs_dir);
  if (!charset.empty()) {
    complain("built without the MIME conversion, batch spooled unconverted (CHARSET=" + charset + " in " +
             bbs_dir + "TAMB.INI)");
  }
  return nullptr;
}

}  // namespace newsdrop
