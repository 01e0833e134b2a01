/*
 * Walks the arguments from left to right and accepts two options, each with a nonempty value. The
 * first argument that breaks a rule ends the walk with a message in error; options stored before
 * it stay in o, so the result must be checked before o is used.
 */
#include "newsdrop/options.h"

#include <string_view>

namespace newsdrop {

bool parse_options(int argc, char* const* argv, Options& o, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i] != nullptr ? argv[i] : "";
    std::string_view name = arg, value;
    bool has_value = false;
    // Only the first equals sign splits, so "--bbs=/a=b" gives the name "--bbs" and the value
    // "/a=b".
    if (const auto eq = arg.find('='); arg.substr(0, 2) == "--" && eq != std::string_view::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
      has_value = true;
    }
    std::optional<std::string>* slot = name == "--bbs" ? &o.bbs : name == "--gateway" ? &o.gateway : nullptr;
    if (slot == nullptr) {
      error = arg.substr(0, 1) == "-" ? "Unknown option " + std::string(name) + ", see --help."
                                      : "Unexpected argument " + std::string(arg) + ", see --help.";
      return false;
    }
    if (!has_value) {
      if (i + 1 >= argc || argv[i + 1] == nullptr) {
        error = "Option " + std::string(name) + " needs a value.";
        return false;
      }
      value = argv[++i];
    }
    if (value.empty()) {
      error = "Option " + std::string(name) + " needs a value.";
      return false;
    }
    if (slot->has_value()) {
      error = "Option " + std::string(name) + " given twice.";
      return false;
    }
    *slot = std::string(value);
  }
  return true;
}

}  // namespace newsdrop
