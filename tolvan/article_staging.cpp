#include "tolvan/article_staging.h"

#include "common/fatal.h"
#include "common/format.h"
#include "common/packet.h"
#include "platform/binary_file.h"
#include "platform/console.h"
#include "tolvan/article_post.h"

namespace tolvan {

void ArticleStager::begin_body() {
  st_.temp.create(candidates_, tmp_);
  if (!tmp_.writer) cannot_open();
  over_ = false;
}

void ArticleStager::body_line(std::string_view line) {
  // Once the body is over the limit its article is skipped, so the rest
  // of it is not written: what the file holds then is over the limit too.
  // A body line is a line as read: an LF only at its end.
  if (over_) return;
  if (!tmp_.writer->write_line(line)) cannot_write();
  over_ = tmp_.writer->size() > drell::kMaxBody;
}

void ArticleStager::end_body(const ArticleHeader& header) {
  // The writer is closed but kept, to be used again for the next article.
  if (!tmp_.writer->close()) cannot_write();
  const std::int64_t in_file = tmp_.writer->size();  // every byte staged, line ends as CR LF
  if (over_) {
    dos::print("Message too big, skipping.\n");
    return;  // the file stays until the sweep
  }
  auto body = dos::BinaryFile::open_made(tmp_.host);
  if (!body) cannot_open();
  post_article(st_.path, *body, header, st_.gateway, st_.pkt_num, touched_, st_.packet_files, in_file);
  body.reset();
  st_.temp.remove(tmp_);
}

void ArticleStager::cannot_open() const {
  drell::fail(drell::format("Could not open temporary file %s. Exiting.\n", tmp_.name.c_str()));
}

void ArticleStager::cannot_write() const {
  drell::fail(drell::format("Could not write temporary file %s. Exiting.\n", tmp_.name.c_str()));
}

}  // namespace tolvan
