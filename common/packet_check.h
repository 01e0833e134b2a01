// What makes a whole packet well-formed: a header that fits one of the four
// kinds (main type 2, 7, 3 or 26; fromuser, list_len and method 0; touser
// and minor_type as the kind has them), a payload that splits into its
// texts, and no CR, LF or NUL inside a text.
#pragma once

#include <string>
#include <vector>

#include "common/packet_reader.h"

namespace drell {

// The faults of one packet, each as a short phrase ("the subject holds a
// CR"); none for a well-formed packet.
std::vector<std::string> packet_faults(const DecodedPacket& packet);

}  // namespace drell
