// The text-mode console: standard output.
#pragma once

#include <string_view>

namespace dos {

// Clears the screen when standard output is a terminal; writes nothing
// otherwise, so captured output holds no control bytes (clrscr).
void clear_screen();

// Writes a text to standard output as it stands; dropped when standard
// output cannot take it.
void print(std::string_view text);

// Writes what standard output has buffered.
void flush_output();

// Prepares the process for the DOS services: a write past a file-size
// limit fails with an error instead of ending the program, so a record can
// still be cut back, and so does a write to a pipe that nobody reads, so a
// closed standard output never ends a run.
void start_up();

}  // namespace dos
