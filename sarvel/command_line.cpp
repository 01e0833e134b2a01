/*
 * Holds the usage and help texts and turns the program's arguments into a CommandLine. The
 * arguments are gathered first and searched for one that begins with a hyphen. Without one, the
 * result is returned as constructed; otherwise they are read from left to right up to the first
 * error, whose text is stored in the result for the caller.
 */
#include "sarvel/command_line.h"

namespace sarvel {

const std::string_view kUsage =
    "Usage: sarvel [-d ADDRESS]... < MESSAGE\n"
    "       sarvel --help | --version\n";

const std::string_view kHelp =
    "Usage: sarvel [-d ADDRESS]... < MESSAGE\n"
    "Delivers the mail message on standard input to the BBS: one packet per\n"
    "recipient, appended to P28.NET in the network directory of the gateway\n"
    "that the address names.  TAMB.INI, ALIASES and DRELL.LOG are found in the\n"
    "directory that sarvel was started from.\n"
    "\n"
    "  -d ADDRESS  deliver to ADDRESS; give it once for every recipient, and\n"
    "              the To: line no longer chooses the recipients\n"
    "  --help      print this text and exit\n"
    "  --version   print the version and exit\n"
    "\n"
    "Without -d the recipients are those of the To: line, and the exit status\n"
    "is 0 (delivered, or a message over 32000 bytes dropped) or 1 (stopped on\n"
    "the failure printed).  With -d the exit status is:\n"
    "  0   every recipient delivered (a delivery DRELL.LOG cannot take is said)\n"
    "  64  a bad command line; nothing was read or delivered\n"
    "  65  the message is over 32000 bytes; nothing was delivered\n"
    "  75  stopped on a failure that a later try can cure (a file that cannot\n"
    "      be opened, written, locked or read, a full disk, TAMB.INI missing);\n"
    "      the recipients before it were delivered\n";

CommandLine parse_command_line(int argc, const char* const* argv) {
  CommandLine cmd;
  std::vector<std::string_view> args;
  for (int i = 1; i < argc && argv[i] != nullptr; ++i) args.emplace_back(argv[i]);

  // Bare arguments alone are not read, as they never were.
  bool options = false;
  // A lone "-" counts as an option here and is refused as unknown below; an empty argument does
  // not count.
  for (std::string_view a : args) options = options || (!a.empty() && a[0] == '-');
  if (!options) return cmd;

  // Set before the arguments are read, so a result that carries an error has it set too.
  cmd.envelope = true;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view a = args[i];
    if (a == "-d") {
      // An empty address is refused like a missing one. Any other text is taken as it stands, so
      // "-d -d" gives the recipient "-d".
      if (i + 1 == args.size() || args[i + 1].empty()) {
        cmd.error = "Option -d needs an address.\n";
        return cmd;
      }
      cmd.recipients.emplace_back(args[++i]);
    } else if (!a.empty() && a[0] == '-') {
      cmd.error = "Unknown option " + std::string(a) + ".\n";
      return cmd;
    } else {
      // Recipients gathered before an error stay in the result beside it.
      cmd.error = "Unexpected argument " + std::string(a) + ", give each address with -d.\n";
      return cmd;
    }
  }
  return cmd;
}

}  // namespace sarvel
