/*
 * Carries each article through one temporary file: begin_body makes it, body_line fills it through
 * BodyStaging, and end_body closes it, then reopens it for post_article and removes it unless the
 * body was too big.
 */
#include "tolvan/article_staging.h"

#include "common/fatal.h"
#include "common/format.h"
#include "common/packet.h"
#include "platform/binary_file.h"
#include "platform/console.h"
#include "tolvan/article_post.h"

namespace tolvan {

bool BodyStaging::line(std::string_view line) {
  // Lines past the limit report success unwritten, so the parse can run on to the article's end.
  if (over_) return true;
  if (!writer_->write(line)) return false;
  // Tested after the write: a body of exactly kMaxBody bytes still passes.
  over_ = writer_->size() > drell::kMaxBody;
  return true;
}

void ArticleStager::begin_body() {
  tmp_ = st_.temp.create(st_.names, candidates_);
  if (!tmp_.writer) cannot_open();
  body_.start(*tmp_.writer);
}

void ArticleStager::body_line(std::string_view line) {
  if (!body_.line(line)) cannot_write();
}

void ArticleStager::end_body(const ArticleHeader& header) {
  // The file is closed, then opened again to be posted.
  if (!tmp_.writer->close()) cannot_write();
  const std::int64_t in_file = tmp_.writer->size();  // every byte staged, line ends as CR LF
  if (body_.over()) {
    dos::print("Message too big, skipping.\n");
    return;  // the file stays until the sweep
  }
  auto body = dos::BinaryFile::open_made(st_.names.calls(), tmp_.host);
  if (!body) cannot_open();
  post_article(st_, *body, in_file, header, touched_);
  // The reader is let go before its file is deleted.
  body.reset();
  st_.temp.remove(st_.names.calls(), tmp_);
}

void ArticleStager::cannot_open() const {
  drell::fail(drell::format("Could not open temporary file %s. Exiting.\n", tmp_.name.c_str()));
}

void ArticleStager::cannot_write() const {
  drell::fail(drell::format("Could not write temporary file %s. Exiting.\n", tmp_.name.c_str()));
}

}  // namespace tolvan
