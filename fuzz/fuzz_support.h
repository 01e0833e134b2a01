// Shared pieces of the fuzz harnesses: one private directory per process
// for the files a harness hands to the code under test, and a check that
// ends the run as a finding when a property does not hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_name.h"

namespace fuzz {

// A directory of this process only, ending in '/', made on the first call
// and removed with its files when the process ends normally.
const std::string& private_dir();

// The resolver the harnesses name files through: the system's calls, no
// directory remembered.
dos::NameResolver& names();

// Writes `bytes` to `path`, replacing what was there; aborts on failure.
void write_whole(const std::string& path, std::string_view bytes);

// The whole content of a file; empty when it cannot be read.
std::string read_back(const std::string& path);

// The names in a directory but "." and ".."; aborts when it cannot be read.
std::vector<std::string> entries(const std::string& dir);

// Sends standard output to /dev/null: the code under test prints its
// messages there, and libFuzzer reports on standard error.
void quiet_stdout();

// Aborts with `what` when `ok` is false: libFuzzer keeps the input.
void check(bool ok, const char* what);

// The input as text.
inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
  return std::string_view(reinterpret_cast<const char*>(data), size);
}

// Splits the input at its first LF: the part before (the argument of a
// lookup) and the part after (the file it looks in).
void split_first_line(std::string_view input, std::string_view& first, std::string_view& rest);

// Reads the file `name`, which holds `bytes`, to its end with a text
// reader, `limit` characters at most a read, and checks what fgets would
// give: each read 1 to `limit` characters, cut after a LF, at the limit or
// at the end, and all of them together the bytes without their CR bytes, up
// to the first Ctrl-Z.  Then rewinds and checks that the first read repeats.
void check_text_reads(const std::string& name, std::string_view bytes, std::size_t limit);

// True when the text holds none of the bytes in `bytes`.
inline bool free_of(std::string_view text, std::string_view bytes) {
  return text.find_first_of(bytes) == std::string_view::npos;
}

// True when the text holds neither NUL nor CR nor LF.
inline bool one_line_text(std::string_view text) { return free_of(text, std::string_view("\0\r\n", 3)); }

}  // namespace fuzz
