/*
 * Takes the temporary directory from one fixed-size record; only a failed open falls back to
 * `path`.
 */
#include "tolvan/config_dat.h"

#include <vector>

#include "common/fatal.h"
#include "common/format.h"
#include "common/text.h"
#include "platform/binary_file.h"
#include "platform/console.h"

namespace tolvan {

std::string read_tempdir(dos::NameResolver& names, const std::string& path) {
  const std::string name = path + "CONFIG.DAT";
  auto config = dos::BinaryFile::open_read(names, name);
  if (!config) {
    dos::print(
        drell::format("Could not open %s, using %s as temporary directory\n", name.c_str(), path.c_str()));
    return path;
  }
  std::vector<char> record(kConfigRecordSize, '\0');
  // Only a negative count is a failure: a 400-byte file still gives the field its first 33 bytes,
  // 367 to 399, and the rest stay NUL.
  if (config->read(record.data(), record.size()) < 0) {
    drell::fail(drell::format("Could not read %s, exiting.\n", name.c_str()));
  }
  std::string_view field(record.data() + kTempdirOffset, kTempdirField);
  return drell::fit(drell::c_text(field), drell::kTextWidth);
}

}  // namespace tolvan
