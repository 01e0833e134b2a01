// Appending one whole packet to a packet file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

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
  // A copy or a move keeps what is known of the files, but not which entry
  // was written last: that points into the map it came from.
  PacketFileMemory() = default;
  PacketFileMemory(const PacketFileMemory& other) : files_(other.files_) {}
  PacketFileMemory(PacketFileMemory&& other) noexcept : files_(std::move(other.files_)) {
    other.last_ = nullptr;
  }
  PacketFileMemory& operator=(const PacketFileMemory& other) {
    files_ = other.files_;
    last_ = nullptr;
    return *this;
  }
  PacketFileMemory& operator=(PacketFileMemory&& other) noexcept {
    files_ = std::move(other.files_);
    last_ = other.last_ = nullptr;
    return *this;
  }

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
  // The same with the header's 24 bytes as written.
  void appended(const dos::AppendFile& file, std::int64_t at, const char* header_bytes);
  // Nothing is kept of `file` any more (a full file the run has moved on
  // from): a later open looks at it from its start again.
  void forget(const dos::AppendFile& file) {
    last_ = nullptr;
    files_.erase(file.id());
  }

 private:
  struct Known {
    std::uint64_t end = 0;
    std::int64_t header_at = -1;
    std::array<char, kHeaderSize> header{};
    bool foreign = false;
  };
  // The entry of `id`, found straight away when it is the one last written
  // to: a run posts packet after packet to one file.  nullptr when none.
  const Known* find(const dos::FileId& id) const {
    if (last_ != nullptr && last_->first == id) return &last_->second;
    return find_in_map(id);
  }
  // The same, made when missing.
  Known& entry(const dos::FileId& id) {
    if (last_ != nullptr && last_->first == id) return last_->second;
    return entry_in_map(id);
  }
  // find() and entry() for a file other than the last one written to.
  const Known* find_in_map(const dos::FileId& id) const;
  Known& entry_in_map(const dos::FileId& id);

  std::map<dos::FileId, Known> files_;
  // The entry last written to (entries of a map stay where they are until
  // erased); nullptr: none.
  std::map<dos::FileId, Known>::value_type* last_ = nullptr;
};

// Opens the packet file `name` (as built) for appending one packet, under
// its lock, and cuts away a torn packet at its end (see torn_tail.h),
// printing "Cut back a partial packet at the end of %s.\n" with `name`.
// nullptr when the file cannot be opened.  Stops the program (FatalError)
// when the file cannot be read back ("Could not read %s, exiting.\n") or
// cut back ("Could not write to %s, exiting.\n"); nothing is appended then.
std::unique_ptr<dos::AppendFile> open_packet_file(const std::string& name, PacketFileMemory& memory,
                                                  dos::FileCalls& calls = dos::system_file_calls());

// The same into `file`, reusing the closed AppendFile it holds (see
// AppendFile::open_into): a run that appends packet after packet opens
// them all into one.  False when the file cannot be opened.  A failure
// after the open leaves `file` closed before the program stops.
bool open_packet_file_into(std::unique_ptr<dos::AppendFile>& file, const std::string& name,
                           PacketFileMemory& memory, dos::FileCalls& calls = dos::system_file_calls());

// Opens the existing packet file `name` (as built) for reading and writing,
// never creating it, cuts away a torn packet at its end under its lock as
// open_packet_file does, with the same message and stops, and closes it.
// False when the file cannot be opened so.
bool heal_packet_file(const std::string& name, PacketFileMemory& memory,
                      dos::FileCalls& calls = dos::system_file_calls());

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

// The same with the whole packet, header, texts and body, in one piece, as
// a run that builds it in place hands it over, to be committed straight
// after.  The bytes and the writes to the file are those of the call above
// followed by the commit, for a file just opened, with nothing buffered:
// the one write of the packet is made from `packet` itself, not from a
// copy (AppendFile::write_last).
bool write_packet(dos::AppendFile& file, std::string_view packet);

// write_packet, then commits the file (flushed to disk when `durable`).
// True when the whole packet is in the file; false when nothing of it is.
bool append_packet(dos::AppendFile& file, const tambheader& header, std::string_view texts,
                   dos::BinaryFile& body, std::int64_t body_size, std::size_t block, bool durable);

}  // namespace drell
