// The names of new data files in a spool directory.
#pragma once

#include <cstdint>
#include <string>

namespace newsdrop {

// "N" and the seconds since 1970 in ten digits, the process and the
// attempt: the importer takes batches in the byte order of their names, so
// the time comes first, at a fixed width, and a later second always sorts
// later (up to the year 2286).
std::string spool_name(std::int64_t seconds, long process, unsigned attempt);

}  // namespace newsdrop
