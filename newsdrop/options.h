// The drop program's command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace newsdrop {

// The free space that the drop leaves on the spool's file system unless
// told otherwise, and how its messages write it.
constexpr std::uint64_t kDefaultMinFree = std::uint64_t{64} << 20;
constexpr const char* kDefaultMinFreeText = "64M";

struct Options {
  std::optional<std::string> bbs;       // --bbs DIR: the BBS directory
  std::optional<std::string> gateway;   // --gateway DOMAIN
  std::optional<std::string> min_free;  // --min-free SIZE, as given
  std::uint64_t min_free_bytes = kDefaultMinFree;
};

// A size in bytes: decimal digits and an optional K, M or G (any letter
// case) for units of 1024, 1024^2 and 1024^3 bytes.  False for anything
// else, and for a size beyond 2^62 bytes.
bool parse_size(std::string_view text, std::uint64_t& bytes);

// Reads `--bbs DIR`, `--gateway DOMAIN` and `--min-free SIZE` (also
// written `--bbs=DIR`).  False, with a one-line message, for anything
// else, and for an option given twice: a peer's arguments on the command
// line never change what the UUCP configuration set.
bool parse_options(int argc, char* const* argv, Options& o, std::string& error);

}  // namespace newsdrop
