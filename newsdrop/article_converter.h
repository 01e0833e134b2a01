// The step that makes each article of a batch readable on the BBS, when
// TAMB.INI asks for it with its CHARSET key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/dos_name.h"

namespace newsdrop {

class ArticleConverter {
 public:
  virtual ~ArticleConverter() = default;
  // One article (its bytes as the batch holds them, without its "#! rnews"
  // line) as it is spooled; lines for standard error (each ending in LF)
  // are appended to `notes`.  One call at a time on one converter.
  virtual std::string convert(std::string_view article, std::string& notes) = 0;
  // A converter of the same kind for another thread.
  virtual std::unique_ptr<ArticleConverter> another() const = 0;
  // Says the notes of article `number` of the batch (1 for the first).
  virtual void tell(std::uint64_t number, std::string_view notes) = 0;
};

// `article` as `converter` makes it, or, where the converter throws, as it
// came, with a note that says so: one article never stops the drop.
std::string converted_or_as_it_came(ArticleConverter& converter, std::string_view article,
                                    std::string& notes);

// Articles larger than this are spooled as they came: the conversion holds
// an article whole, and a batch's counts are not to choose how much memory
// the drop takes.
constexpr std::size_t kConvertLimit = 64 * 1024 * 1024;

// The conversion that the CHARSET key of TAMB.INI in `bbs_dir` asks for, or
// none: without the key, with a set iconv does not know, or in a build
// without the MIME libraries (the last two said through `complain`, once).
// The notes about single articles go to `complain` too.
std::unique_ptr<ArticleConverter> bbs_converter(dos::NameResolver& names, const std::string& bbs_dir,
                                                std::function<void(const std::string&)> complain);

}  // namespace newsdrop
