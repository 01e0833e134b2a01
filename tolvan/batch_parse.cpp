#include "tolvan/batch_parse.h"

#include <bit>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/rnews.h"
#include "common/text.h"
#include "platform/ascii.h"

namespace tolvan {
namespace {

// drell::is_rnews_line, by whole words.
constexpr ascii::Prefix kRnewsLine(drell::kRnews);

// The header names looked for, each with the colon.
constexpr ascii::Prefix kFrom("from:");
constexpr ascii::Prefix kSubject("subject:");
constexpr ascii::Prefix kDate("date:");
constexpr ascii::Prefix kNewsgroups("newsgroups:");

// is_rnews_line, most lines told apart by their first character: '#' has
// no letter case, so a line that does not begin with it is no separator.
bool starts_article(std::string_view line) {
  return !line.empty() && line[0] == drell::kRnews[0] && kRnewsLine.starts(line);
}

// The read is the blank line that ends the header lines: it begins with
// its LF (drell::is_blank_line; a read holds no CR to begin with).
bool opens_body(std::string_view line) { return !line.empty() && line[0] == '\n'; }

// The line begins with the first letter of a header name that sets a
// value (From:, Subject:, Date:, Newsgroups:), in either case; most header
// lines do not, and need no more than this test.  With its 0x20 bit set a
// byte equals a lower-case letter only where it is that letter in either
// case.
bool may_set_a_value(std::string_view line) {
  if (line.empty()) return false;
  const char c = static_cast<char>(line[0] | 0x20);
  return c == 'f' || c == 's' || c == 'd' || c == 'n';
}

// A part of a read without its line end.  A read holds no CR (text mode
// drops them all) and an LF only as its last character, so this is the
// cut at the first CR or LF that drell::cut_line_end makes, without a
// search for either.
std::string_view without_lf(std::string_view text) {
  return !text.empty() && text.back() == '\n' ? text.substr(0, text.size() - 1) : text;
}

// The value of a header line: the line from `offset` (one character after
// the colon), without its line end, as much as the field takes; put into
// `field` in place, which keeps its buffer from article to article.
[[gnu::noinline]] void set_header_value(std::string& field, std::string_view line, std::size_t offset) {
  std::string_view value = line.size() > offset ? line.substr(offset) : std::string_view();
  field.assign(without_lf(value).substr(0, drell::kTextWidth));
}

// The line as read up to any NUL; most text holds none, as the reader
// tells, and needs no search for one.
std::string_view c_line(const dos::TextReader& batch, std::string_view raw) {
  return batch.nul_free(raw) ? raw : drell::c_text(raw);
}

bool is_group_delimiter(char c) { return c == ',' || c == ' '; }

// The end of the name that starts at list[i]: the first delimiter at or
// after it, or the list's end.  Sixteen bytes at a time where the list
// holds them, the rest a byte at a time: the same place.
std::size_t name_end(std::string_view list, std::size_t i) {
  const std::size_t n = list.size();
#if defined(__SSE2__)
  const __m128i comma = _mm_set1_epi8(',');
  const __m128i blank = _mm_set1_epi8(' ');
  for (; i + 16 <= n; i += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(list.data() + i));
    const __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(block, comma), _mm_cmpeq_epi8(block, blank));
    const auto mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
    if (mask != 0) return i + static_cast<std::size_t>(std::countr_zero(mask));
  }
#endif
  while (i < n && !is_group_delimiter(list[i])) ++i;
  return i;
}

// The names of a Newsgroups line, split as drell::split_tokens splits at
// ", ".  The read's LF, at its end if anywhere, is cut first: split with
// it, it would end the last name, or stand alone as a name that is empty
// without it and so not kept, which comes to the same.  Names after the
// kMaxGroups kept are not looked for.
[[gnu::noinline]] void split_newsgroups(std::string_view line, std::vector<std::string>& groups) {
  std::size_t count = 0;  // names kept; the strings already there are written over
  const std::string_view list = without_lf(line.size() > 12 ? line.substr(12) : std::string_view());
  const std::size_t n = list.size();
  std::size_t i = 0;
  while (count < kMaxGroups) {
    while (i < n && is_group_delimiter(list[i])) ++i;
    if (i == n) break;
    const std::size_t end = name_end(list, i);
    const std::string_view name = list.substr(i, end - i).substr(0, kGroupWidth);
    if (count < groups.size()) {
      groups[count].assign(name);
    } else {
      groups.emplace_back(name);
    }
    ++count;
    i = end;
  }
  groups.resize(count);
}

}  // namespace

std::string_view next_batch_line(std::string_view& lines) {
  const std::size_t window = lines.size() < kBatchLineLimit ? lines.size() : kBatchLineLimit;
  const std::size_t lf = lines.substr(0, window).find('\n');
  const std::size_t n = lf == std::string_view::npos ? window : lf + 1;
  const std::string_view line = lines.substr(0, n);
  lines.remove_prefix(n);
  return line;
}

void ArticleSink::body_lines(std::string_view lines) {
  while (!lines.empty()) body_line(next_batch_line(lines));
}

long count_articles(dos::TextReader& batch) {
  // The lines as read, not cut at a NUL: "#! rnews" holds no NUL, so a
  // line begins with it exactly when its text up to any NUL does.
  return static_cast<long>(batch.count_lines_beginning(drell::kRnews, kBatchLineLimit));
}

void apply_header_line(std::string_view line, ArticleHeader& header) {
  if (line.empty()) return;
  // The first letter picks the one header name the line can begin with.
  switch (ascii::upper(line[0])) {
    case 'F':
      if (kFrom.starts(line)) set_header_value(header.fromname, line, 6);
      break;
    case 'S':
      if (kSubject.starts(line)) set_header_value(header.subject, line, 9);
      break;
    case 'D':
      if (kDate.starts(line)) set_header_value(header.datestr, line, 6);
      break;
    case 'N':
      if (kNewsgroups.starts(line)) split_newsgroups(line, header.newsgroups);
      break;
    default:
      break;
  }
}

bool parse_batch(dos::TextReader& batch, ArticleHeader& header, ArticleSink& sink) {
  // Each line is taken where the reader holds it, valid until the next read.
  std::string_view raw;
  while (batch.next_line(raw, kBatchLineLimit)) {
    std::string_view line = c_line(batch, raw);
    if (!opens_body(line)) {
      if (may_set_a_value(line)) apply_header_line(line, header);
      continue;
    }
    sink.begin_body();
    for (;;) {
      // The lines up to the next that begins with '#' go together; that
      // one, read alone, ends the body if it starts an article.
      std::string_view lines;
      if (batch.next_lines_before(drell::kRnews[0], lines, kBatchLineLimit)) {
        if (batch.nul_free(lines)) {
          sink.body_lines(lines);
        } else {
          while (!lines.empty()) sink.body_line(drell::c_text(next_batch_line(lines)));
        }
        continue;
      }
      if (!batch.next_line(raw, kBatchLineLimit) || starts_article(raw)) break;  // as in count_articles
      sink.body_line(c_line(batch, raw));
    }
    if (batch.failed()) return false;
    sink.end_body(header);
  }
  return !batch.failed();
}

}  // namespace tolvan
