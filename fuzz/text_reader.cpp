// The DOS text-mode reader under every configuration, map, alias, batch
// and message read, where its input meets the ends of its 64 KB blocks.
//
// The input's first byte picks the read limit (the readers' own 126, 254
// or 255), the next two how far before a block end the rest of the input
// starts; the file is a filler of long CR LF lines up to there, then the
// rest.  Checked: the reads are what fgets gives on the
// file in text mode (see check_text_reads).
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"

namespace {

constexpr std::size_t kBlock = 64 * 1024;  // the reader's block size

std::size_t pick_limit(std::uint8_t b) {
  switch (b % 3) {
    case 0:
      return 126;
    case 1:
      return 254;
    default:
      return 255;
  }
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
  std::string file = filler.substr(0, kBlock - before_end);
  file.append(fuzz::as_text(data + 3, size - 3));
  const std::string name = fuzz::private_dir() + "TEXT";
  fuzz::write_whole(name, file);
  fuzz::check_text_reads(name, file, limit);
  return 0;
}
