#include "tolvan/batch_parse.h"

#include <string>

#include "common/rnews.h"
#include "common/text.h"
#include "platform/ascii.h"

namespace tolvan {
namespace {

// The value of a header line: the line from `offset` (one character after
// the colon), without its line end, as much as the field takes.
void set_header_value(std::string& field, std::string_view line, std::size_t offset) {
  const std::string_view value = line.size() > offset ? line.substr(offset) : std::string_view();
  field.assign(drell::cut_line_end(value).substr(0, drell::kTextWidth));
}

// The names of a Newsgroups line, split at commas and blanks; names after
// the kMaxGroups kept are not looked for.
void split_newsgroups(std::string_view line, std::vector<std::string>& groups) {
  groups.clear();
  const std::string_view list = drell::cut_line_end(line.size() > 12 ? line.substr(12) : std::string_view());
  drell::split_tokens(list, ", ", kMaxGroups,
                      [&](std::string_view name) { groups.push_back(drell::fit(name, kGroupWidth)); });
}

}  // namespace

long count_articles(dos::TextReader& batch) {
  // The lines as read, not cut at a NUL: "#! rnews" holds no NUL, so a
  // line begins with it exactly when its text up to any NUL does.
  long count = 0;
  std::string_view line;
  while (batch.next_line(line, kBatchLineLimit)) count += drell::is_rnews_line(line) ? 1 : 0;
  return count;
}

void apply_header_line(std::string_view line, ArticleHeader& header) {
  if (ascii::istarts_with(line, "from:")) {
    set_header_value(header.fromname, line, 6);
  } else if (ascii::istarts_with(line, "subject:")) {
    set_header_value(header.subject, line, 9);
  } else if (ascii::istarts_with(line, "date:")) {
    set_header_value(header.datestr, line, 6);
  } else if (ascii::istarts_with(line, "newsgroups:")) {
    split_newsgroups(line, header.newsgroups);
  }
}

bool parse_batch(dos::TextReader& batch, ArticleHeader& header, ArticleSink& sink) {
  std::string_view raw;
  while (batch.next_line(raw, kBatchLineLimit)) {
    const std::string_view line = drell::c_text(raw);
    if (!drell::is_blank_line(line)) {
      apply_header_line(line, header);
      continue;
    }
    sink.begin_body();
    // The body runs to the next "#! rnews" line (as in count_articles),
    // which is read with it, or to the end.
    while (batch.next_line(raw, kBatchLineLimit) && !drell::is_rnews_line(raw)) {
      sink.body_line(drell::c_text(raw));
    }
    if (batch.failed()) return false;
    sink.end_body(header);
  }
  return !batch.failed();
}

}  // namespace tolvan
