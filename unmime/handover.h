// Running the program unmime hands the message to.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/file_calls.h"

namespace unmime {

// Runs `path` in place of this process (no shell) with `args` after its
// argv[0], which is `path`; returns only when it cannot be run.
void run_program(const std::string& path, const std::vector<std::string>& args);

// Puts `bytes` on standard input, through a temporary file that has no
// name (nothing of the message names it), made through `calls`; false when
// it cannot be made.
bool bytes_as_standard_input(dos::FileCalls& calls, std::string_view bytes);

// Writes all of `bytes` to `fd` through `calls`; false on a write error.
bool write_all(dos::FileCalls& calls, int fd, std::string_view bytes);

}  // namespace unmime
