// The drop program's command line.
#pragma once

#include <optional>
#include <string>

namespace newsdrop {

struct Options {
  std::optional<std::string> bbs;      // --bbs DIR: the BBS directory
  std::optional<std::string> gateway;  // --gateway DOMAIN
};

// Reads `--bbs DIR` and `--gateway DOMAIN` (also written `--bbs=DIR`).
// False, with a one-line message, for anything else, and for an option
// given twice: a peer's arguments on the command line never change what
// the UUCP configuration set.
bool parse_options(int argc, char* const* argv, Options& o, std::string& error);

}  // namespace newsdrop
