// One run at a time: an exclusive advisory lock (flock) on a directory,
// held until it is released or the process ends, whatever ends it.
//
// Nothing is created for it, so nothing is left behind, not even by a run
// that is killed.  It is taken on the directory itself, which no append of
// a file ever locks, so it cannot be confused with the lock of a packet
// file or of DRELL.LOG, even when those lie in the same directory.
#pragma once

#include <memory>
#include <string_view>

#include "platform/dos_name.h"

namespace dos {

class RunLock {
 public:
  enum class Outcome {
    kLocked,      // this run holds the lock
    kHeld,        // another run holds it
    kUnavailable  // the directory cannot be opened or locked
  };

  // Takes the lock on the directory `dir` (a DOS-style name; empty: the
  // current directory) without waiting.  `lock` holds it when locked.
  static Outcome take(NameResolver& names, std::string_view dir, std::unique_ptr<RunLock>& lock);

  ~RunLock();
  RunLock(const RunLock&) = delete;
  RunLock& operator=(const RunLock&) = delete;

 private:
  RunLock(FileCalls& calls, int fd) : calls_(calls), fd_(fd) {}
  FileCalls& calls_;
  int fd_;
};

}  // namespace dos
