#include "tolvan/packet_heal.h"

#include <string_view>

#include "platform/ascii.h"
#include "platform/dir_search.h"

namespace tolvan {
namespace {

// True for a packet file's name: 'P', one digit or more, ".NET", letters
// in any case.
bool is_packet_file_name(std::string_view name) {
  constexpr std::string_view kEnd = ".NET";
  if (name.size() < 2 + kEnd.size() || ascii::upper(name.front()) != 'P') return false;
  const std::string_view digits = name.substr(1, name.size() - 1 - kEnd.size());
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
  }
  return ascii::iequal(name.substr(name.size() - kEnd.size()), kEnd);
}

}  // namespace

void heal_packet_files(dos::NameResolver& names, const std::string& netdir, drell::PacketFileMemory& memory) {
  dos::DirSearch files(names, netdir + "P*.NET");
  std::string name;
  while (files.next(name)) {
    if (is_packet_file_name(name)) drell::heal_packet_file(names, netdir + name, memory);
  }
}

}  // namespace tolvan
