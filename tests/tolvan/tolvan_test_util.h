// Helpers shared by the news importer's tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "platform/console.h"
#include "tests/support/packet_bytes.h"

namespace tolvan_test {

// A post packet as the BBS reads it, with `daten` 0.
inline std::string post(unsigned tosys, unsigned fromsys, unsigned main_type, unsigned minor_type,
                        const std::string& payload) {
  return test_support::packet_bytes(tosys, 0, fromsys, main_type, minor_type, payload);
}

// What `f` writes to standard output.
inline std::string printed(const std::function<void()>& f) {
  dos::flush_output();
  ::testing::internal::CaptureStdout();
  try {
    f();
  } catch (...) {
    dos::flush_output();
    ::testing::internal::GetCapturedStdout();
    throw;
  }
  dos::flush_output();
  return ::testing::internal::GetCapturedStdout();
}

}  // namespace tolvan_test
