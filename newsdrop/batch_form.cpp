/*
 * Decides from the first bytes of an input whether it is taken as it stands, unpacked or refused,
 * and builds the line that frames a bare article. Magic numbers are tested first and "#!" lines
 * after them; the result carries the bytes to skip or the text to quote.
 */
#include "newsdrop/batch_form.h"

#include "common/rnews.h"

namespace newsdrop {
namespace {

constexpr std::string_view kUnbatch[] = {"#! cunbatch", "#! gunbatch", "#! zunbatch", "#! bunbatch"};

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// The line for a message: printable ASCII, other bytes as '?'.
std::string shown(std::string_view line) {
  std::string s(line.substr(0, 80));
  for (char& c : s) {
    if (c < ' ' || c > '~') c = '?';
  }
  return s;
}

}  // namespace

bool is_batch(std::string_view head) { return drell::is_rnews_line(head); }

InputHead classify_input(std::string_view head) {
  InputHead h;
  if (starts_with(head, "\x1f\x9d") || starts_with(head, "\x1f\x8b") || starts_with(head, "BZh")) {
    h.form = InputForm::kCompressed;
    return h;
  }
  if (!starts_with(head, "#!") || is_batch(head)) return h;
  const std::size_t lf = head.find('\n');
  std::string_view line = head.substr(0, lf);
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
    line.remove_suffix(1);
  // Without a line feed in the head the start of the data is unknown, so even a matching name ends
  // as kUnknown.
  if (lf != std::string_view::npos) {
    for (std::string_view name : kUnbatch) {
      if (line == name) {
        h.form = InputForm::kCompressed;
        // "#! cunbatch\n" has its line feed at 11, so 12 bytes are skipped.
        h.skip = lf + 1;
        return h;
      }
    }
  }
  h.form = InputForm::kUnknown;
  h.command = shown(line);
  return h;
}

std::string rnews_line(long long size) {
  return std::string(drell::kRnews) + " " + std::to_string(size) + "\n";
}

}  // namespace newsdrop
