// Cutting a news batch into articles.  Each article is introduced by a
// "#! rnews" line; its header lines run to the first blank line, its body
// from there to the next "#! rnews" line or the end of the batch.  Lines
// are reads of at most 126 characters, so a longer line comes in parts.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/text_reader.h"
#include "tolvan/article.h"

namespace tolvan {

// A line is one read of at most 126 characters; the rest of a longer line
// is a line of its own, judged by its own first characters.  Lines are not
// to be read whole: a header line of exactly 126 characters is followed by
// a line of its LF alone, which is the blank line that starts the body (so
// the header lines after it go into the body), and the rest of a long
// Newsgroups line names no newsgroups.
constexpr std::size_t kBatchLineLimit = 126;

// The number of "#! rnews" lines (in any letter case) from the reader's
// position to its end, read as the parse reads them.
long count_articles(dos::TextReader& batch);

// Where the bodies of the articles go.
class ArticleSink {
 public:
  virtual ~ArticleSink() = default;
  // A blank line in the header lines opened a body.
  virtual void begin_body() = 0;
  // One body line, as read up to any NUL.
  virtual void body_line(std::string_view line) = 0;
  // The body ended; `header` holds the values the article is posted with.
  virtual void end_body(const ArticleHeader& header) = 0;
};

// Reads the batch to its end.  Header lines update `header`, which keeps
// its values from earlier articles.  Returns false when a read failed; an
// article whose body was cut short by the failure is not ended.
bool parse_batch(dos::TextReader& batch, ArticleHeader& header, ArticleSink& sink);

// Applies one header line to `header` (From:, Subject:, Date:, Newsgroups:;
// others are ignored).  The line is a read of the batch: it holds no CR,
// and an LF only as its last character.
void apply_header_line(std::string_view line, ArticleHeader& header);

}  // namespace tolvan
