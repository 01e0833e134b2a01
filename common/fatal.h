// A failure that stops the program: its message (one line, with its line
// end) is printed and the program ends with status 1.
#pragma once

#include <string>
#include <utility>

#include "platform/console.h"

namespace drell {

struct FatalError {
  std::string message;
};

[[noreturn]] inline void fail(std::string message) { throw FatalError{std::move(message)}; }

// The frame of every program's main: runs `work`, which gives the exit
// status; when it stops on a failure, `report` is given the message and
// the status is `failed`.  Standard output is flushed either way.
template <typename Work, typename Report>
int run_to_exit(Work&& work, int failed, Report&& report) {
  int status;
  try {
    status = work();
  } catch (const FatalError& e) {
    report(e.message);
    status = failed;
  }
  dos::flush_output();
  return status;
}

// The same, the message printed to standard output, as the importers do.
template <typename Work>
int run_to_exit(Work&& work, int failed) {
  return run_to_exit(std::forward<Work>(work), failed,
                     [](const std::string& message) { dos::print(message); });
}

}  // namespace drell
