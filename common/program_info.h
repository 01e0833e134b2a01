// --help and --version, the two options every program answers alike.
#pragma once

#include <string_view>

namespace drell {

// The version of the whole system, as one text ("0.1").
std::string_view version();

// When the first argument is "--help" or "--version", prints `help` or the
// line "PROGRAM (DRELL) VERSION" to standard output and returns true: the
// program then ends with status 0, having read and written nothing else.
// Any other command line returns false and is left to the program.
bool answer_info_option(int argc, char* const* argv, std::string_view program, std::string_view help);

}  // namespace drell
