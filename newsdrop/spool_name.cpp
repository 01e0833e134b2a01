/*
 * Formats a data file's name, padding only the seconds: 5, 42 and 0 give "N0000000005-42-0.DAT".
 */
#include "newsdrop/spool_name.h"

#include "common/format.h"

namespace newsdrop {

std::string spool_name(std::int64_t seconds, long process, unsigned attempt) {
  return drell::format("N%010lld-%ld-%u.DAT", static_cast<long long>(seconds), process, attempt);
}

}  // namespace newsdrop
