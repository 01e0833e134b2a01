// A failure that stops the program: its message (one line, with its line
// end) is printed and the program ends with status 1.
#pragma once

#include <string>
#include <utility>

namespace drell {

struct fatal_error {
  std::string message;
};

[[noreturn]] inline void fail(std::string message) { throw fatal_error{std::move(message)}; }

}  // namespace drell
