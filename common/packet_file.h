// Appending one whole packet to a packet file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/packet.h"
#include "platform/append_file.h"
#include "platform/binary_file.h"

namespace drell {

// Writes the header, the payload texts and `body_size` bytes of body, read
// from `body` at its position in blocks of at most `block` bytes.  True
// when every byte was handed to the file; on a failed write or body read
// the file is cut back to its size before the packet (abandoned), and the
// result is false.  The caller commits the file.
bool write_packet(dos::AppendFile& file, const tambheader& header, std::string_view texts,
                  dos::BinaryFile& body, std::int64_t body_size, std::size_t block);

// write_packet, then commits the file (flushed to disk when `durable`).
// True when the whole packet is in the file; false when nothing of it is.
bool append_packet(dos::AppendFile& file, const tambheader& header, std::string_view texts,
                   dos::BinaryFile& body, std::int64_t body_size, std::size_t block, bool durable);

}  // namespace drell
