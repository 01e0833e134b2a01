#include "tolvan/article_staging.h"

#include <algorithm>

#include "common/fatal.h"
#include "common/format.h"
#include "common/packet.h"
#include "platform/binary_file.h"
#include "platform/console.h"
#include "tolvan/article_post.h"

namespace tolvan {

bool BodyStaging::line(std::string_view line) {
  // A body line is a line as read: an LF only at its end.
  if (over_) return true;
  if (!writer_->write_line(line)) return false;
  over_ = writer_->size() > drell::kMaxBody;
  return true;
}

bool BodyStaging::lines(std::string_view lines) {
  if (over_) return true;
  // Lines that leave the body within the limit, each byte staged as itself
  // or, an LF, as CR LF, go in one write: no line among them takes it over,
  // and the writer stages a text as it stages its lines one by one.  The
  // lines that take the body over the limit go one at a time, so that the
  // file ends with the line that took it over.
  const std::int64_t staged = writer_->size();
  const auto bytes = static_cast<std::int64_t>(lines.size());
  if (staged + 2 * bytes > drell::kMaxBody &&
      staged + bytes + static_cast<std::int64_t>(std::count(lines.begin(), lines.end(), '\n')) >
          drell::kMaxBody) {
    while (!lines.empty() && !over_) {
      if (!line(next_batch_line(lines))) return false;
    }
    return true;
  }
  return writer_->write(lines);
}

void ArticleStager::begin_body() {
  st_.temp.create(candidates_, tmp_);
  if (!tmp_.writer) cannot_open();
  body_.start(*tmp_.writer);
}

void ArticleStager::body_line(std::string_view line) {
  if (!body_.line(line)) cannot_write();
}

void ArticleStager::body_lines(std::string_view lines) {
  if (!body_.lines(lines)) cannot_write();
}

void ArticleStager::end_body(const ArticleHeader& header) {
  // The writer is closed but kept, to be used again for the next article.
  if (!tmp_.writer->close()) cannot_write();
  const std::int64_t in_file = tmp_.writer->size();  // every byte staged, line ends as CR LF
  if (body_.over()) {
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
