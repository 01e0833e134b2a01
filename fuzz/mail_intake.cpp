// One mail message taken in as the mail importer takes it from standard
// input: the header lines, then the body spooled into an anonymous file.
//
// Checked: header values and recipients hold no NUL, CR or LF and keep to
// their widths; at most ten recipients; the spool holds no NUL, every CR in
// it stands before a LF and every LF after a CR; the spool holds the whole
// body while it is within the limit, and little more than the limit after.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/packet.h"
#include "common/text.h"
#include "fuzz/fuzz_support.h"
#include "platform/binary_file.h"
#include "platform/text_reader.h"
#include "sarvel/intake.h"

namespace {

void check_value(const std::string& value) {
  fuzz::check(value.size() <= drell::kTextWidth, "a header value wider than its field");
  fuzz::check(fuzz::one_line_text(value), "a header value holds NUL, CR or LF");
}

void check_spool(const std::string& spool) {
  fuzz::check(fuzz::free_of(spool, std::string_view("\0", 1)), "the spool holds a NUL");
  for (std::size_t i = 0; i < spool.size(); ++i) {
    if (spool[i] == '\r') fuzz::check(i + 1 < spool.size() && spool[i + 1] == '\n', "a CR not before a LF");
    if (spool[i] == '\n') fuzz::check(i > 0 && spool[i - 1] == '\r', "a LF not after a CR");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& dir = fuzz::private_dir();
  ::setenv("TMPDIR", dir.c_str(), 1);
  const std::string name = dir + "MESSAGE";
  fuzz::write_whole(name, fuzz::as_text(data, size));
  auto in = dos::TextReader::open(fuzz::names(), name);
  fuzz::check(in != nullptr, "the message cannot be opened");

  sarvel::Message msg;
  sarvel::read_header(*in, msg);
  check_value(msg.fromname);
  check_value(msg.subject);
  check_value(msg.msgdate);
  fuzz::check(msg.toname.size() <= sarvel::kMaxRecipients, "more than ten recipients");
  for (const std::string& to : msg.toname) check_value(to);

  auto tmp = dos::BinaryFile::anonymous(fuzz::names().calls());
  fuzz::check(tmp != nullptr, "no spool file");
  std::int64_t spooled = -1;
  fuzz::check(sarvel::spool_body(*in, *tmp, spooled) == sarvel::SpoolResult::kOk,
              "the spool of a regular file failed");
  const std::int64_t kept = tmp->size();
  fuzz::check(spooled >= 0 && kept >= 0 && kept <= spooled, "the spool holds more than was counted");
  if (spooled <= drell::kMaxBody)
    fuzz::check(kept == spooled, "a body within the limit is not spooled whole");
  fuzz::check(kept <= drell::kMaxBody + static_cast<std::int64_t>(sarvel::kBodyChunk) + 1,
              "the spool runs on past the limit");
  fuzz::check(static_cast<std::size_t>(spooled) <= 2 * size, "more body than the message could give");

  std::string spool(static_cast<std::size_t>(kept), '\0');
  fuzz::check(tmp->rewind() && tmp->read(spool.data(), spool.size()) == static_cast<long>(spool.size()),
              "the spool cannot be read back");
  check_spool(spool);
  return 0;
}
