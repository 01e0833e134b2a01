/*
 * Parses the arguments in one pass from left to right, then checks which options were given
 * together.
 */
#include "unmime/options.h"

#include <string_view>

namespace unmime {

std::optional<Options> parse_options(int argc, char* const* argv, std::string& error) {
  Options o;
  int i = 1;
  for (; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--exec") {
      if (i + 1 >= argc) {
        error = "--exec needs a program";
        return std::nullopt;
      }
      // Everything after --exec belongs to the program, even a word such as --bbs, so unmime's own
      // options must come before it.
      for (int k = i + 1; k < argc; ++k) o.exec.emplace_back(argv[k]);
      break;
    }
    // Both options take a value and share the code below; a repeated one keeps its last value.
    std::optional<std::string>* target = arg == "--charset" ? &o.charset : arg == "--bbs" ? &o.bbs : nullptr;
    if (target == nullptr) {
      error = "unknown argument " + std::string(arg);
      return std::nullopt;
    }
    if (i + 1 >= argc) {
      error = std::string(arg) + " needs a value";
      return std::nullopt;
    }
    *target = argv[++i];
  }
  if (o.charset && o.bbs) {
    error = "--charset and --bbs exclude each other";
    return std::nullopt;
  }
  if (!o.charset && !o.bbs && o.exec.empty()) {
    error = "--exec, --charset or --bbs is needed";
    return std::nullopt;
  }
  return o;
}

}  // namespace unmime
