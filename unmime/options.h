// The command line of unmime.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace unmime {

struct Options {
  std::optional<std::string> charset;  // --charset NAME: the set, TAMB.INI not read
  std::optional<std::string> bbs;      // --bbs DIR: where TAMB.INI is
  std::vector<std::string> exec;       // --exec PROGRAM ARG...: PROGRAM first
};

// The options, or nothing (with `error` set) for a command line that is
// not "[--charset NAME | --bbs DIR] [--exec PROGRAM [ARG...]]" with at least
// one of the three.
std::optional<Options> parse_options(int argc, char* const* argv, std::string& error);

}  // namespace unmime
