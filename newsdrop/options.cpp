/*
 * Turns the command line into an Options record. parse_options() accepts both spellings of an
 * option and stores each value as text in its slot. Once the loop is done it has parse_size() turn
 * the --min-free text into bytes. The first problem stops the parse with one message, and slots
 * filled before it stay filled.
 */
#include "newsdrop/options.h"

#include <string_view>

namespace newsdrop {

bool parse_size(std::string_view text, std::uint64_t& bytes) {
  constexpr std::uint64_t kLimit = std::uint64_t{1} << 62;
  unsigned shift = 0;
  if (!text.empty()) {
    switch (text.back()) {
      case 'K':
      case 'k':
        shift = 10;
        break;
      case 'M':
      case 'm':
        shift = 20;
        break;
      case 'G':
      case 'g':
        shift = 30;
        break;
    }
    // A lone "K" becomes empty here and is refused below.
    if (shift != 0) text.remove_suffix(1);
  }
  if (text.empty()) return false;
  std::uint64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + static_cast<unsigned>(c - '0');
    if (n > kLimit) return false;
  }
  // The limit is shifted down instead of n up, so no high bits are lost: with G, n may reach 2^32.
  // "64M" gives 64 << 20 = 67108864.
  if (n > (kLimit >> shift)) return false;
  bytes = n << shift;
  return true;
}

bool parse_options(int argc, char* const* argv, Options& o, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i] != nullptr ? argv[i] : "";
    std::string_view name = arg, value;
    bool has_value = false;
    // Splits at the first '=', so "--bbs=a=b" has the value "a=b".
    if (const auto eq = arg.find('='); arg.substr(0, 2) == "--" && eq != std::string_view::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
      has_value = true;
    }
    std::optional<std::string>* slot = name == "--bbs"        ? &o.bbs
                                       : name == "--gateway"  ? &o.gateway
                                       : name == "--min-free" ? &o.min_free
                                                              : nullptr;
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
      // Takes the next argument as it stands, even one that begins with "--", and steps i past it.
      value = argv[++i];
    }
    if (value.empty()) {
      error = "Option " + std::string(name) + " needs a value.";
      return false;
    }
    // Tested before the slot is written, so the first value stands; "--bbs A --bbs=B" fails too.
    if (slot->has_value()) {
      error = "Option " + std::string(name) + " given twice.";
      return false;
    }
    *slot = std::string(value);
  }
  // Without the option, min_free_bytes keeps its default.
  if (o.min_free && !parse_size(*o.min_free, o.min_free_bytes)) {
    error = "Option --min-free needs a size such as 64M, not " + *o.min_free + ".";
    return false;
  }
  return true;
}

}  // namespace newsdrop
