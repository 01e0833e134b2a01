// Appending one whole packet to a packet file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "common/packet.h"
#include "platform/append_file.h"
#include "platform/binary_file.h"

namespace drell {

// What one run knows of the packet files it has looked at: per file, where
// the run of whole packets that it checked or wrote ends.  Every writer
// only appends whole packets under the file's lock, so the bytes before
// that point stay as they were, and a later open needs to look only at
// what others added since.  A file that shrank, or whose last known packet
// header is no longer where it was, is looked at from its start again.
class PacketFileMemory {
 public:
  // `plain` (DRELL_PLAIN): nothing is remembered, so that every open walks
  // its file from the start, and every walk goes by reads rather than over
  // a mapping: the same cuts, more slowly.
  explicit PacketFileMemory(bool plain = false) : plain_(plain) {}
  bool plain() const { return plain_; }

  // The offset from which `file` (open and locked) still has to be checked,
  // or -1 when nothing in it can ever be a torn tail (it holds bytes that
  // are not this system's packets); 0 when nothing is known.
  std::int64_t unchecked_from(dos::AppendFile& file) const;
  // `file` was checked: the run of whole packets ends at `end`, its last
  // packet's header is `header` at `header_at` (-1: none).  `foreign` when
  // the run is followed by bytes that are no torn packet.
  void checked(const dos::AppendFile& file, std::uint64_t end, std::int64_t header_at,
               const std::array<char, kHeaderSize>& header, bool foreign);
  // A packet with `header` was appended to `file` at `at`.
  void appended(const dos::AppendFile& file, std::int64_t at, const tambheader& header);
  // Nothing is kept of `file` any more (a full file the run has moved on
  // from): a later open looks at it from its start again.
  void forget(const dos::AppendFile& file) { files_.erase(file.id()); }

 private:
  struct Known {
    std::uint64_t end = 0;
    std::int64_t header_at = -1;
    std::array<char, kHeaderSize> header{};
    bool foreign = false;
  };
  bool plain_;
  std::map<dos::FileId, Known> files_;
};

// Opens the packet file `name` (as built) for appending one packet, under
// its lock, and cuts away a torn packet at its end (see torn_tail.h),
// printing "Cut back a partial packet at the end of %s.\n" with `name`.
// nullptr when the file cannot be opened.  Stops the program (FatalError)
// when the file cannot be read back ("Could not read %s, exiting.\n") or
// cut back ("Could not write to %s, exiting.\n"); nothing is appended then.
std::unique_ptr<dos::AppendFile> open_packet_file(dos::NameResolver& names, const std::string& name,
                                                  PacketFileMemory& memory);

// Opens the existing packet file `name` (as built) for reading and writing,
// never creating it, cuts away a torn packet at its end under its lock as
// open_packet_file does, with the same message and stops, and closes it.
// False when the file cannot be opened so.
bool heal_packet_file(dos::NameResolver& names, const std::string& name, PacketFileMemory& memory);

// Writes the header, the payload texts and `body_size` bytes of body, read
// from `body` at its position in blocks of at most `block` bytes.  True
// when every byte was handed to the file; on a failed write or body read
// the file is cut back to its size before the packet (abandoned), and the
// result is false.  The caller commits the file.
bool write_packet(dos::AppendFile& file, const tambheader& header, std::string_view texts,
                  dos::BinaryFile& body, std::int64_t body_size, std::size_t block);

// The same with the whole body at hand.
bool write_packet(dos::AppendFile& file, const tambheader& header, std::string_view texts,
                  std::string_view body);

// write_packet, then commits the file (flushed to disk when `durable`).
// True when the whole packet is in the file; false when nothing of it is.
bool append_packet(dos::AppendFile& file, const tambheader& header, std::string_view texts,
                   dos::BinaryFile& body, std::int64_t body_size, std::size_t block, bool durable);

}  // namespace drell
