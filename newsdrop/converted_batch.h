// A news batch whose articles are converted on their way to the spool.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "newsdrop/article_converter.h"
#include "newsdrop/batch_framing.h"
#include "newsdrop/byte_source.h"

namespace newsdrop {

// Reads a batch from `batch` article by article (its "#! rnews N" line and
// the N bytes after it, one article in memory at a time) and gives each as
// "#! rnews M" and the M bytes that `converter` makes of it.  An article
// over kConvertLimit bytes is given as it came, streamed.  A batch whose
// counts do not frame it whole stops the drop (drell::fail), its message
// beginning with `whose`.
class ConvertedBatch : public ByteSource {
 public:
  ConvertedBatch(ByteSource& batch, ArticleConverter& converter, std::string whose);

  long read(char* data, std::size_t size) override;
  std::string error() const override { return batch_.error(); }

 private:
  // The next bytes of the batch, fed to the framing check; false at its
  // end.  A failed read is -1 from read().
  bool next(std::string_view& bytes, std::size_t most);
  bool take_article();
  [[noreturn]] void broken() const;

  ByteSource& batch_;
  ArticleConverter& converter_;
  std::string whose_;
  BatchFraming framing_;
  std::vector<char> block_;
  std::size_t block_at_ = 0, block_end_ = 0;
  bool ended_ = false, failed_ = false;
  std::string out_;  // what is made and not yet read
  std::size_t out_at_ = 0;
  std::uint64_t stream_left_ = 0;  // bytes of a large article still to pass
};

}  // namespace newsdrop
