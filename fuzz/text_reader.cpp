// The DOS text-mode reader under every configuration, map, alias, batch
// and message read, where its input meets the ends of its 64 KB blocks.
//
// The input's first byte picks the read limit (mostly the readers' own
// 126, 254 or 255), the next two how far before a block end (a piece end,
// for a limit below 126) the rest of the input starts; the file is a
// filler of long CR LF lines up to there, then the rest.  Checked: the reads are what fgets gives on the file
// in text mode (see check_text_reads); the lines that begin with the input's fourth byte, passed to directly,
// are the same reads, and so are the lines handed out in runs up to each of those; and the count of the lines
// that begin with "#! rnews", or with the fourth byte.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/ascii.h"
#include "platform/text_reader.h"

namespace {

constexpr std::size_t kBlock = 64 * 1024;  // the reader's block size
constexpr std::size_t kPiece = 4 * 1024;   // translated at a time

// Mostly the readers' own limits; a quarter of the inputs take one from 1
// to 64, where lines are cut often and within a bit word of the reader.
std::size_t pick_limit(std::uint8_t b) {
  if (b % 4 == 3) return 1 + b / 4;
  switch (b % 3) {
    case 0:
      return 126;
    case 1:
      return 254;
    default:
      return 255;
  }
}

// The lines that begin with `first`, passed to as the reader passes over
// the others, are those of the reads one by one; no read said to be free
// of NUL holds one.
void check_lines_beginning(const std::string& name, std::size_t limit, char first) {
  auto in = dos::TextReader::open(name);
  fuzz::check(in != nullptr, "a file in the private directory cannot be opened");
  std::vector<std::string> want;
  std::string_view line;
  while (in->next_line(line, limit)) {
    fuzz::check(!in->nul_free(line) || fuzz::free_of(line, std::string_view("\0", 1)),
                "a read said to be free of NUL holds one");
    if (line[0] == first) want.emplace_back(line);
  }
  fuzz::check(in->rewind(), "the file cannot be rewound");
  std::vector<std::string> got;
  while (in->next_line_beginning(first, line, limit)) got.emplace_back(line);
  fuzz::check(!in->failed() && got == want, "the lines passed to differ from the reads that begin so");
}

// The lines handed out in runs up to each that begins with `first`, that
// one read alone, are the reads one by one: each run cut by the rule (to
// an LF within the limit, else the limit, else the rest) into lines none
// of which begins with `first`.
void check_runs_of_lines(const std::string& name, std::size_t limit, char first) {
  auto in = dos::TextReader::open(name);
  fuzz::check(in != nullptr, "a file in the private directory cannot be opened");
  std::vector<std::string> want;
  std::string_view line;
  while (in->next_line(line, limit)) want.emplace_back(line);
  fuzz::check(in->rewind(), "the file cannot be rewound");
  std::vector<std::string> got;
  std::string_view run;
  for (;;) {
    if (in->next_lines_before(first, run, limit)) {
      fuzz::check(!run.empty(), "an empty run of lines");
      fuzz::check(!in->nul_free(run) || fuzz::free_of(run, std::string_view("\0", 1)),
                  "a run said to be free of NUL holds one");
      while (!run.empty()) {
        const std::size_t window = run.size() < limit ? run.size() : limit;
        const std::size_t lf = run.substr(0, window).find('\n');
        const std::size_t n = lf == std::string_view::npos ? window : lf + 1;
        fuzz::check(run[0] != first, "a line of a run begins with the byte it runs up to");
        got.emplace_back(run.substr(0, n));
        run.remove_prefix(n);
      }
      continue;
    }
    if (!in->next_line(line, limit)) break;
    fuzz::check(line[0] == first, "a run stopped before a line that does not begin with its byte");
    got.emplace_back(line);
  }
  fuzz::check(!in->failed() && got == want, "the lines in runs differ from the reads one by one");
}

// The lines that begin with a prefix, counted from the bytes as read, are
// the reads one by one that begin with it: for the batch's "#! rnews" and
// for the input's fourth byte alone.
void check_count(const std::string& name, std::size_t limit, std::string_view prefix) {
  auto in = dos::TextReader::open(name);
  fuzz::check(in != nullptr, "a file in the private directory cannot be opened");
  std::size_t want = 0;
  std::string_view line;
  while (in->next_line(line, limit)) want += ascii::istarts_with(line, prefix) ? 1 : 0;
  fuzz::check(in->rewind(), "the file cannot be rewound");
  const std::size_t got = in->count_lines_beginning(prefix, limit);
  fuzz::check(!in->failed() && got == want, "the lines counted differ from the reads that begin so");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const std::size_t limit = pick_limit(data[0]);
  const std::size_t before_end = (static_cast<std::size_t>(data[1]) << 8 | data[2]) % 600;
  static const std::string filler = [] {
    std::string f;
    while (f.size() < kBlock) f += std::string(120, 'f') + "\r\n";
    return f;
  }();
  // A short limit cuts the filler into many reads: it reaches the end of
  // the first piece translated only, to keep each run quick.
  const std::size_t reach = limit < 126 ? kPiece : kBlock;
  std::string file = filler.substr(0, reach - before_end);
  file.append(fuzz::as_text(data + 3, size - 3));
  const std::string name = fuzz::private_dir() + "TEXT";
  fuzz::write_whole(name, file);
  fuzz::check_text_reads(name, file, limit);
  check_lines_beginning(name, limit, size > 3 ? static_cast<char>(data[3]) : '#');
  check_runs_of_lines(name, limit, size > 3 ? static_cast<char>(data[3]) : '#');
  check_count(name, limit, "#! rnews");
  const char first = size > 3 ? static_cast<char>(data[3]) : '#';
  check_count(name, limit, std::string_view(&first, 1));
  return 0;
}
