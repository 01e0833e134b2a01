/*
 * Answers the two information options from the first argument alone, leaving other command lines
 * to the caller.
 */
#include "common/program_info.h"

#include <string>

#include "platform/console.h"

namespace drell {

std::string_view version() { return DRELL_VERSION; }

bool answer_info_option(int argc, char* const* argv, std::string_view program, std::string_view help) {
  if (argc < 2 || argv[1] == nullptr) return false;
  const std::string_view arg = argv[1];
  if (arg == "--help") {
    dos::print(help);
  } else if (arg == "--version") {
    dos::print(std::string(program) + " (DRELL) " + std::string(version()) + "\n");
  } else {
    return false;
  }
  // Pushes the text out before returning, as the caller is about to end the program.
  dos::flush_output();
  return true;
}

}  // namespace drell
