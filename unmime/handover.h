// Running the program unmime hands the message to.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace unmime {

// Runs `path` in place of this process (no shell) with `args` after its
// argv[0], which is `path`; returns only when it cannot be run.
void run_program(const std::string& path, const std::vector<std::string>& args);

// Puts `bytes` on standard input, through a temporary file that has no
// name (nothing of the message names it); false when it cannot be made.
bool bytes_as_standard_input(std::string_view bytes);

// Writes all of `bytes` to `fd`; false on a write error.
bool write_all(int fd, std::string_view bytes);

}  // namespace unmime
