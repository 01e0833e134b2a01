// Taking one message in from standard input: the header lines up to the
// empty line, then the body spooled with CR LF line ends.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/binary_file.h"
#include "platform/text_reader.h"
#include "sarvel/message.h"

namespace sarvel {

// Header lines are looked at in reads of at most 255 characters, the rest
// of a longer line as a line of its own (a "To:" after the 255th character
// of a line is a To: line); body lines are copied in reads of at most 254,
// which leaves long lines whole in the spool.
constexpr std::size_t kHeaderChunk = 255;
constexpr std::size_t kBodyChunk = 254;

// The spool file is written in blocks of at least this many bytes, and
// once more at the end of the body.
constexpr std::size_t kSpoolBlock = 32 * 1024;

// The recipients of a "To:" line as read (a C text, LF included).
std::vector<std::string> split_recipients(std::string_view line);

// Scans header lines until the empty line or the end of the input.
void read_header(dos::TextReader& in, Message& msg);

enum class SpoolResult { kOk, kWriteFailed, kReadFailed };

// Copies the rest of the input into the spool file, each line ending in
// CR LF, and sets `spooled` to the byte count of the spooled body.  Once the
// body is past the size limit the rest is read but no longer written: the
// message will be dropped.
SpoolResult spool_body(dos::TextReader& in, dos::BinaryFile& tmp, std::int64_t& spooled);

}  // namespace sarvel
