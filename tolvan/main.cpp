// tolvan: the news importer.  Started without arguments (from cron, say),
// it posts the news batches in every configured gateway's UUCP spool
// directory to the BBS as post packets, and deletes the batches it read.
#include <cstdlib>
#include <optional>
#include <string>

#include "common/fatal.h"
#include "platform/console.h"
#include "tolvan/driver.h"

int main(int argc, char** argv) {
  dos::start_up();
  int status = 0;
  try {
    const char* tmp = std::getenv("TMP");
    tolvan::run(argc > 0 && argv[0] != nullptr ? argv[0] : "",
                tmp != nullptr ? std::optional<std::string>(tmp) : std::nullopt);
  } catch (const drell::fatal_error& e) {
    dos::print(e.message);
    status = 1;
  }
  dos::flush_output();
  return status;
}
