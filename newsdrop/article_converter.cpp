/*
 * Runs one article through a converter and falls back to its original bytes on a standard
 * exception.
 */
#include "newsdrop/article_converter.h"

#include <exception>

namespace newsdrop {

std::string converted_or_as_it_came(ArticleConverter& converter, std::string_view article,
                                    std::string& notes) {
  try {
    return converter.convert(article, notes);
  } catch (const std::exception& e) {
    // Replaces, not extends, whatever notes were gathered before the throw.
    notes = std::string("not converted (") + e.what() + "), spooled as it came\n";
    return std::string(article);
  }
}

}  // namespace newsdrop
