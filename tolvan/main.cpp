// tolvan: the news importer.  Started without arguments (from cron, say),
// it posts the news batches in every configured gateway's UUCP spool
// directory to the BBS as post packets, and deletes the batches it read.
#include <cstdlib>

#include "common/fatal.h"
#include "common/plain_switch.h"
#include "common/program_info.h"
#include "platform/console.h"
#include "platform/dos_name.h"
#include "platform/file_calls.h"
#include "tolvan/driver.h"
#include "tolvan/run_state.h"

namespace {

constexpr const char* kHelp =
    "usage: tolvan\n"
    "\n"
    "Posts the news batches (*.DAT) in the UUCP spool directory of every\n"
    "GATEWAY line of TAMB.INI's [DRELL] section to the BBS as post packets\n"
    "P1.NET, P2.NET, ... in the gateway's network directory, mapping\n"
    "newsgroups to subtypes through NEWS.LST, and deletes the batches read.\n"
    "TAMB.INI, NEWS.LST and CONFIG.DAT are read from the directory of the\n"
    "program's own path, so start it by its full path. Articles are staged\n"
    "in the directory named by TMP, else CONFIG.DAT's temporary directory.\n"
    "Exit status 0 after normal work, 1 after a failure that stopped the run.\n"
    "\n"
    "  --help     print this text and exit\n"
    "  --version  print the version and exit\n"
    "\n"
    "Any other argument is not read. See tolvan(8).\n";

}  // namespace

int main(int argc, char** argv) {
  if (drell::answer_info_option(argc, argv, "tolvan", kHelp)) return 0;
  dos::start_up();
  // The run's calls to the file system, and the resolver that names every
  // file through them: DRELL_PLAIN (set and not empty) has it remember no
  // directory, as every other speed-up of the run is off then too.
  const bool plain_run = drell::plain_requested();
  dos::SystemFileCalls calls;
  dos::NameResolver names(calls, !plain_run);
  tolvan::RunState st(names);
  st.packet_files = drell::PacketFileMemory(plain_run);
  st.map_memo = tolvan::MapMemo(plain_run);
  if (const char* tmp = std::getenv("TMP")) st.tmp_env = tmp;
  return drell::run_to_exit(
      [&] {
        tolvan::run(st, argc > 0 && argv[0] != nullptr ? argv[0] : "");
        return 0;
      },
      1);
}
