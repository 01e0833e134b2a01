// The packet files of a network directory healed, whichever program tore
// them: every P<digits>.NET, in any letter case, is checked for a torn
// packet at its end, which is cut away (common/packet_file.h), so that no
// run that ends normally leaves a torn file behind.
#pragma once

#include <string>

#include "common/packet_file.h"
#include "platform/dos_name.h"

namespace tolvan {

// Checks every packet file of `netdir` (as built, with its separator) in
// the byte order of the names that the directory search lists, each named
// `netdir` + the name as found; a torn tail is cut away with "Cut back a
// partial packet at the end of %s.\n".  A directory that cannot be listed
// and a file that cannot be opened for reading and writing are passed
// over without a word.  What was checked goes into `memory`, so that an
// append later in the run walks nothing again.  Stops the program
// (FatalError) when a file cannot be read back or cut back.
void heal_packet_files(dos::NameResolver& names, const std::string& netdir, drell::PacketFileMemory& memory);

}  // namespace tolvan
