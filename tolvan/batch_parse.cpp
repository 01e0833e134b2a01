#include "tolvan/batch_parse.h"

#include <string>

#include "common/rnews.h"
#include "common/text.h"
#include "platform/ascii.h"

namespace tolvan {
namespace {

// The value of a header line: the line from `offset` (one character after
// the colon), without its line end, as much as the field takes.
std::string header_value(std::string_view line, std::size_t offset) {
  std::string_view value = line.size() > offset ? line.substr(offset) : std::string_view();
  return drell::fit(drell::cut_line_end(value), drell::kTextWidth);
}

void split_newsgroups(std::string_view line, std::vector<std::string>& groups) {
  groups.clear();
  std::string_view list = line.size() > 12 ? line.substr(12) : std::string_view();
  drell::split_tokens(list, ", ", list.size(), [&](std::string_view token) {
    std::string_view name = drell::cut_line_end(token);
    if (!name.empty() && groups.size() < kMaxGroups) groups.push_back(drell::fit(name, kGroupWidth));
  });
}

}  // namespace

long count_articles(dos::TextReader& batch) {
  long count = 0;
  std::string raw;
  while (batch.read_line(raw, kBatchLineLimit)) {
    if (drell::is_rnews_line(drell::c_text(raw))) ++count;
  }
  return count;
}

void apply_header_line(std::string_view line, ArticleHeader& header) {
  if (ascii::istarts_with(line, "from:")) {
    header.fromname = header_value(line, 6);
  } else if (ascii::istarts_with(line, "subject:")) {
    header.subject = header_value(line, 9);
  } else if (ascii::istarts_with(line, "date:")) {
    header.datestr = header_value(line, 6);
  } else if (ascii::istarts_with(line, "newsgroups:")) {
    split_newsgroups(line, header.newsgroups);
  }
}

bool parse_batch(dos::TextReader& batch, ArticleHeader& header, ArticleSink& sink) {
  std::string raw;
  while (batch.read_line(raw, kBatchLineLimit)) {
    std::string_view line = drell::c_text(raw);
    if (!drell::is_blank_line(line)) {
      apply_header_line(line, header);
      continue;
    }
    sink.begin_body();
    while (batch.read_line(raw, kBatchLineLimit)) {
      line = drell::c_text(raw);
      if (drell::is_rnews_line(line)) break;
      sink.body_line(line);
    }
    if (batch.failed()) return false;
    sink.end_body(header);
  }
  return !batch.failed();
}

}  // namespace tolvan
