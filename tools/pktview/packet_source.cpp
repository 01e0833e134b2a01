/*
 * Turns an argument into a list of files to examine and loads the content of one of them, both
 * through the DOS name resolver.
 */
#include "tools/pktview/packet_source.h"

#include "common/directory_name.h"
#include "platform/binary_file.h"
#include "platform/dir_search.h"
#include "platform/file_ops.h"

namespace pktview {

std::vector<std::string> packet_files(dos::NameResolver& names, std::string_view argument,
                                      bool& is_directory) {
  std::vector<std::string> files;
  is_directory = dos::is_directory(names, argument);
  if (!is_directory) {
    files.emplace_back(argument);
    return files;
  }
  const std::string dir = drell::with_separator(argument, '/');
  dos::DirSearch search(names, dir + "P*.NET");
  // Each name found gets the directory and its separator in front, so it can be passed on as a
  // file name as it stands.
  for (std::string name; search.next(name);) files.push_back(dir + name);
  return files;
}

bool read_whole(dos::NameResolver& names, std::string_view name, std::string& bytes) {
  auto file = dos::BinaryFile::open_read(names, name);
  if (!file) return false;
  // Emptied only once the file is open: a failed open leaves the caller's bytes alone, while a
  // read error leaves the part read so far.
  bytes.clear();
  char buf[65536];
  for (;;) {
    long n = file->read(buf, sizeof buf);
    if (n < 0) return false;
    if (n == 0) return true;
    bytes.append(buf, static_cast<std::size_t>(n));
  }
}

}  // namespace pktview
