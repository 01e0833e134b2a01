#include "sarvel/intake.h"

#include "common/packet.h"
#include "common/text.h"
#include "platform/ascii.h"
#include "platform/text_writer.h"

namespace sarvel {
namespace {

// The rest of a header line after its name, as a stored value.
std::string header_value(std::string_view chunk, std::size_t name_length) {
  return drell::fit(drell::trim(chunk.substr(name_length)), drell::kTextWidth);
}

}  // namespace

std::vector<std::string> split_recipients(std::string_view line) {
  std::string_view list = line.size() > 4 ? line.substr(4) : std::string_view();
  std::vector<std::string> names;
  drell::split_tokens(list, ", ", kMaxRecipients,
                      [&](std::string_view name) { names.push_back(drell::fit(name, drell::kTextWidth)); });
  if (names.empty()) names.push_back(drell::fit(list, drell::kTextWidth));
  for (std::string& name : names) name = drell::trim(name);
  return names;
}

void read_header(dos::TextReader& in, Message& msg) {
  std::string raw;
  while (in.read_line(raw, kHeaderChunk)) {
    std::string_view chunk = drell::c_text(raw);
    if (ascii::istarts_with(chunk, "From:")) {
      msg.fromname = header_value(chunk, 5);
    } else if (ascii::istarts_with(chunk, "To:")) {
      msg.toname = split_recipients(chunk);
    } else if (ascii::istarts_with(chunk, "date:")) {
      msg.msgdate = header_value(chunk, 5);
    } else if (ascii::istarts_with(chunk, "subject:")) {
      msg.subject = header_value(chunk, 8);
    } else if (drell::is_blank_line(chunk)) {
      return;
    }
  }
}

SpoolResult spool_body(dos::TextReader& in, dos::BinaryFile& tmp, std::int64_t& spooled) {
  spooled = 0;
  std::string raw;
  // The lines gather in `out` and go to the file a block at a time and
  // once more at the end: the same bytes as a write per line, and a failed
  // write still comes before a failed read of the lines after it.
  std::string out;
  out.reserve(kSpoolBlock + 2 * kBodyChunk);
  while (in.read_line(raw, kBodyChunk)) {
    // The spool is binary, so the chunk's LF is made CR LF here; the reader
    // has dropped every CR, so none stands before it already.
    const std::size_t before = out.size();
    dos::append_dos_text(out, drell::c_text(raw));
    const std::size_t line = out.size() - before;
    if (spooled > drell::kMaxBody) out.resize(before);  // read, no longer kept
    spooled += static_cast<std::int64_t>(line);
    if (out.size() >= kSpoolBlock) {
      if (!tmp.write(out)) return SpoolResult::kWriteFailed;
      out.clear();
    }
  }
  if (!out.empty() && !tmp.write(out)) return SpoolResult::kWriteFailed;
  return in.failed() ? SpoolResult::kReadFailed : SpoolResult::kOk;
}

}  // namespace sarvel
