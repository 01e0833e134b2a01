/*
 * Tests the DRELL_PLAIN environment variable, where any nonempty value, even "0", counts.
 */
#include "common/plain_switch.h"

#include <cstdlib>

namespace drell {

bool plain_requested() {
  const char* value = std::getenv("DRELL_PLAIN");
  return value != nullptr && *value != '\0';
}

}  // namespace drell
