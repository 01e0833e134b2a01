// Helpers shared by the news importer's tests.
#pragma once

#include <cstdint>
#include <string>

#include "tests/support/packet_bytes.h"

namespace tolvan_test {

// A post packet as the BBS reads it, with `daten` 0.
inline std::string post(unsigned tosys, unsigned fromsys, unsigned main_type, unsigned minor_type,
                        const std::string& payload) {
  return test_support::packet_bytes(tosys, 0, fromsys, main_type, minor_type, payload);
}

}  // namespace tolvan_test
