// What arrives on standard input: a news batch, one bare article, or
// either of them compressed, announced by an unbatch line or bare.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace newsdrop {

enum class InputForm {
  kPlain,       // a batch or an article as it stands
  kCompressed,  // compress, gzip or bzip2 data
  kUnknown,     // a "#!" line that names no form read here
};

struct InputHead {
  InputForm form = InputForm::kPlain;
  std::size_t skip = 0;  // bytes of the unbatch line before the data
  std::string command;   // the "#!" line of an unknown form, for the message
};

// How many bytes of the input decide its form.
constexpr std::size_t kHeadSize = 256;

// The form of an input from its first bytes (up to kHeadSize of them):
// "#! cunbatch", "#! gunbatch", "#! zunbatch" and "#! bunbatch" lines
// announce compressed data after them; the magic numbers of compress
// (1F 9D), gzip (1F 8B) and bzip2 ("BZh") mark bare compressed data; a
// "#! rnews" line, or no "#!" line at all, is plain text.
InputHead classify_input(std::string_view head);

// A plain text is a batch when it begins with "#! rnews" (in any letter
// case, as the importer reads it); otherwise it is one article.
bool is_batch(std::string_view head);

// The line that frames one article of `size` bytes as a batch.
std::string rnews_line(long long size);

}  // namespace newsdrop
