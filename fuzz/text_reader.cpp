// The DOS text-mode reader under every configuration, map, alias, batch
// and message read, where its input meets the end of its 64 KB reads.
//
// The input's first byte picks the read limit (mostly the readers' own
// 126, 254 or 255), the next two how far before the end of the first read
// the rest of the input starts; the file is a filler of long CR LF lines
// up to there, then the rest.  Checked: the reads are what fgets gives on
// the file in text mode (see check_text_reads), and they are exactly the
// lines of a plain reading of the bytes written here, with that limit and
// with limits that change from read to read.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/text_reader.h"
#include "tests/support/plain_lines.h"

namespace {

constexpr std::size_t kRead = 64 * 1024;  // the bytes the reader asks for at a time

using Lines = std::vector<std::string>;

// Mostly the readers' own limits; a quarter of the inputs take one from 1
// to 64, where lines are cut often.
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

template <typename Limit>
Lines reader_lines(dos::TextReader& in, Limit next_limit) {
  Lines lines;
  std::string_view line;
  while (in.next_line(line, next_limit())) lines.emplace_back(line);
  fuzz::check(!in.failed(), "a read of a regular file failed");
  return lines;
}

// The limits of the reads taken in turn from `seed`, 1 to 300.
class Limits {
 public:
  explicit Limits(std::string_view seed) : seed_(seed.empty() ? std::string_view("~") : seed) {}
  std::size_t operator()() { return 1 + static_cast<std::uint8_t>(seed_[at_++ % seed_.size()]) % 300; }

 private:
  std::string_view seed_;
  std::size_t at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const std::size_t limit = pick_limit(data[0]);
  const std::size_t before_end = (static_cast<std::size_t>(data[1]) << 8 | data[2]) % 600;
  std::string file;
  // A short limit cuts the filler into many reads: it reaches a few KB
  // only, to keep each run quick.
  const std::size_t reach = limit < 126 ? 4096 : kRead;
  while (file.size() < reach) file += std::string(120, 'f') + "\r\n";
  file.resize(reach - before_end);
  const std::string_view rest = fuzz::as_text(data + 3, size - 3);
  file.append(rest);
  const std::string name = fuzz::private_dir() + "TEXT";
  fuzz::write_whole(name, file);
  fuzz::check_text_reads(name, file, limit);

  auto fixed = [limit] { return limit; };
  auto in = dos::TextReader::open(fuzz::names(), name);
  fuzz::check(in != nullptr, "a file in the private directory cannot be opened");
  fuzz::check(reader_lines(*in, fixed) == test_support::plain_lines(file, fixed),
              "the reads differ from the plain reading");
  fuzz::check(in->rewind(), "the file cannot be rewound");
  fuzz::check(reader_lines(*in, Limits(rest)) == test_support::plain_lines(file, Limits(rest)),
              "the reads with limits that change differ from the plain reading");
  return 0;
}
