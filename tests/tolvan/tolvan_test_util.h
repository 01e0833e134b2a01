// Helpers shared by the news importer's tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "platform/console.h"

namespace tolvan_test {

inline std::string le16(unsigned v) {
  return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}
inline std::string le32(unsigned long v) { return le16(v & 0xFFFF) + le16((v >> 16) & 0xFFFF); }

// A post packet as the BBS reads it, with `daten` 0.
inline std::string post(unsigned tosys, unsigned fromsys, unsigned main_type, unsigned minor_type,
                        const std::string& payload) {
  return le16(tosys) + le16(0) + le16(fromsys) + le16(0) + le16(main_type) + le16(minor_type) + le16(0) +
         le32(0) + le32(payload.size()) + le16(0) + payload;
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
