// The switch that turns every fast path of a run off: DRELL_PLAIN.
#pragma once

namespace drell {

// True when the environment has DRELL_PLAIN set and not empty: the run then
// takes the plain version of every fast path (the same results, slower).
// Read once, in a program's main.
bool plain_requested();

}  // namespace drell
