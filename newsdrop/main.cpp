// newsdrop: takes one news batch from UUCP into the BBS.  uuxqt starts it
// as rnews with the batch on standard input; it unpacks a compressed batch,
// frames a bare article, and leaves the batch whole as a new data file in
// the spool directory of a gateway, where tolvan posts it.  Exit status 0
// when the batch is safely on disk, 75 (try again later) on any failure,
// with a one-line message on standard error.
#include <cstdio>
#include <new>
#include <string>

#include "common/directory_name.h"
#include "common/fatal.h"
#include "common/plain_switch.h"
#include "common/program_dir.h"
#include "common/program_info.h"
#include "newsdrop/article_converter.h"
#include "newsdrop/drop.h"
#include "newsdrop/options.h"
#include "platform/console.h"
#include "platform/dos_name.h"
#include "platform/file_calls.h"

namespace {

constexpr int kTempFail = 75;  // EX_TEMPFAIL: uuxqt keeps the job and retries

constexpr const char* kHelp =
    "Usage: newsdrop [--bbs DIR] [--gateway DOMAIN] [--min-free SIZE]\n"
    "Reads one news batch, compressed or not, or one article, from standard\n"
    "input and spools it whole as a new *.DAT file in a gateway's spool\n"
    "directory, for tolvan.  UUCP runs it as rnews.  With CHARSET=NAME in the\n"
    "[DRELL] section of TAMB.INI every article is made readable on the BBS\n"
    "first: MIME decoded, in the character set NAME.\n"
    "\n"
    "  --bbs DIR          the BBS directory that holds TAMB.INI (default: the\n"
    "                     directory of the program's own path)\n"
    "  --gateway DOMAIN   the GATEWAY line of that domain (default: the first)\n"
    "  --min-free SIZE    the free space to leave on the spool's file system,\n"
    "                     in bytes or with K, M or G; 0 for no limit (default:\n"
    "                     64M); a batch that would take more waits for a later\n"
    "                     try\n"
    "  --help             this text\n"
    "  --version          the version\n"
    "\n"
    "Exit status 0 when the batch is spooled, 75 on any failure.\n";

std::string bbs_directory(const newsdrop::Options& o, const char* argv0) {
  if (!o.bbs) return drell::program_directory(argv0 != nullptr ? argv0 : "");
  return drell::with_separator(*o.bbs, '/');
}

void complain(const std::string& message) {
  std::string line = "newsdrop: " + message;
  if (line.back() != '\n') line.push_back('\n');
  std::fputs(line.c_str(), stderr);
}

}  // namespace

int main(int argc, char** argv) {
  dos::start_up();
  if (drell::answer_info_option(argc, argv, "newsdrop", kHelp)) return 0;
  newsdrop::Options o;
  std::string error;
  if (!newsdrop::parse_options(argc, argv, o, error)) {
    complain(error);
    return kTempFail;
  }
  // A run names a few files once each: no directory is worth remembering.
  dos::SystemFileCalls calls;
  dos::NameResolver names(calls, false);
  return drell::run_to_exit(
      [&] {
        const std::string path = bbs_directory(o, argc > 0 ? argv[0] : nullptr);
        const drell::gateway_rec gateway = newsdrop::choose_gateway(names, path, o.gateway);
        newsdrop::InputSource input(calls);
        newsdrop::DropSettings settings;
        if (o.min_free) {
          settings.min_free = o.min_free_bytes;
          settings.min_free_text = *o.min_free;
        }
        // The CHARSET key of the same TAMB.INI asks for articles readable
        // on the BBS.
        const auto converter = newsdrop::bbs_converter(names, path, complain);
        settings.converter = converter.get();
        // DRELL_PLAIN: the conversion one article after the other, in this thread.
        settings.plain = drell::plain_requested();
        try {
          newsdrop::drop_batch(names, input, gateway.spooldir, settings);
        } catch (const std::bad_alloc&) {
          // Unwound: the hidden file is gone, as after any other failure.
          drell::fail("out of memory, batch left for a later try\n");
        }
        return 0;
      },
      kTempFail, complain);
}
