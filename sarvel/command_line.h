// sarvel's command line.  Without options (bare arguments are not read) the
// recipients come from the message's To: line.  With "-d ADDRESS", once or
// more, they are these addresses, in order: the envelope recipients that a
// mail transport hands over.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sarvel {

struct CommandLine {
  bool envelope = false;                // -d given: deliver to `recipients`
  std::vector<std::string> recipients;  // the -d addresses, as given
  std::string error;                    // not empty: a bad command line, this says why
};

// Reads argv[1] on; --help and --version are answered before this.
CommandLine parse_command_line(int argc, const char* const* argv);

// The text printed after a bad command line.
extern const std::string_view kUsage;

// The --help text.
extern const std::string_view kHelp;

}  // namespace sarvel
