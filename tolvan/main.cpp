// tolvan: the news importer.  Started without arguments (from cron, say),
// it posts the news batches in every configured gateway's UUCP spool
// directory to the BBS as post packets, and deletes the batches it read.
#include <cstdlib>
#include <optional>
#include <string>

#include "common/fatal.h"
#include "common/program_info.h"
#include "platform/console.h"
#include "tolvan/driver.h"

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
  return drell::run_to_exit(
      [&] {
        const char* tmp = std::getenv("TMP");
        const char* plain = std::getenv("DRELL_PLAIN");  // set and not empty: every fast path off
        tolvan::run(argc > 0 && argv[0] != nullptr ? argv[0] : "",
                    tmp != nullptr ? std::optional<std::string>(tmp) : std::nullopt,
                    plain != nullptr && *plain != '\0');
        return 0;
      },
      1);
}
