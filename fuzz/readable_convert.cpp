// One whole message converted for the BBS, in CP437.
//
// Checked: the result is never empty for an input that was not; it is a
// message again: split as the importers split it, its header ends with the
// three MIME lines, in order, and holds no other MIME line; or, where the
// conversion failed altogether, it is the input unchanged and a note says
// so.  A second conversion of the same input gives the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/ascii.h"
#include "readable/charset.h"
#include "readable/convert.h"
#include "readable/header.h"

namespace {

bool is_message(const std::string& out) {
  const readable::Header h = readable::split_header(out, true);
  const std::size_t n = h.fields.size();
  if (n < 3) return false;
  if (h.fields[n - 3].lines != "MIME-Version: 1.0\n" ||
      h.fields[n - 2].lines != "Content-Type: text/plain; charset=CP437\n" ||
      h.fields[n - 1].lines != "Content-Transfer-Encoding: 8bit\n") {
    return false;
  }
  for (std::size_t i = 0; i + 3 < n; ++i) {
    const std::string_view name = h.fields[i].name;
    if (ascii::istarts_with(name, "Content-") || ascii::iequal(name, "MIME-Version")) return false;
  }
  // The blank line after the MIME lines was the header's end.
  return h.body.data() == h.fields[n - 1].lines.data() + h.fields[n - 1].lines.size() + 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view in = fuzz::as_text(data, size);
  readable::BbsCharset cp437;
  fuzz::check(cp437.open("CP437"), "CP437 cannot be opened");
  std::string notes;
  const std::string out = readable::convert_message(in, cp437, notes);
  fuzz::check(in.empty() || !out.empty(), "an empty result");
  if (notes.starts_with("could not convert the message") ||
      notes.find("\ncould not convert the message") != std::string::npos) {
    fuzz::check(out == in, "a failed conversion that changed the message");
    return 0;
  }
  fuzz::check(is_message(out), "the result is no message ending its header with the MIME lines");
  std::string again_notes;
  fuzz::check(readable::convert_message(in, cp437, again_notes) == out, "a second conversion differs");
  return 0;
}
