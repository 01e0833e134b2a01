/*
 * Appends packets to packet files and keeps a partial packet from staying in front of new ones.
 * Both ways of opening a file here pass through heal_tail, which asks PacketFileMemory where
 * checking has to start, walks the headers from there, cuts a torn end away and records the result
 * for the next open. After open_packet_file the caller writes with write_packet and commits, or
 * lets append_packet do both; telling the memory through appended() is also left to the caller.
 */
#include "common/packet_file.h"

#include <vector>

#include "common/fatal.h"
#include "common/format.h"
#include "common/torn_tail.h"
#include "platform/console.h"
#include "platform/mapped_file.h"

namespace drell {
namespace {

// Walks the headers of `file` from `from` to `size` over a mapping of that
// part of it, which costs no copy of the bytes (the header after a large
// packet read rather than mapped); where the file cannot be mapped,
// through reads.  False when the file could not be read, or was
// cut short under the walk.
bool walk_tail(dos::FileCalls& calls, dos::AppendFile& file, std::uint64_t from, std::uint64_t size,
               bool plain, TailScan& scan) {
  const ReadAtFn read_at = [&](std::uint64_t offset, char* data, std::size_t n) {
    return file.read_at(static_cast<std::int64_t>(offset), data, n);
  };
  // In plain mode, or where no mapping can be made, control drops to the buffered scan at the end.
  if (auto view = plain ? nullptr : dos::MappedFile::map(calls, file.descriptor(), from, size)) {
    bool read = false;
    const WalkedFn walked = [&](std::uint64_t offset) { view->release_before(offset); };
    auto walk = [&] {
      read = scan_tail_mapped(view->bytes(), view->begin(), from, size, read_at, scan, walked);
    };
    // The file can shrink while it is mapped, and touching a page past its new end would raise a
    // signal, so the walk runs under the view's guard. `read` counts only when the walk was
    // completed; an unguarded result falls through to the buffered scan.
    switch (view->read_guarded(walk)) {
      case dos::MappedFile::Walk::read:
        return read;
      case dos::MappedFile::Walk::cut_short:
        return false;
      case dos::MappedFile::Walk::unguarded:
        break;
    }
  }
  return scan_tail_buffered(from, size, read_at, scan);
}

}  // namespace

std::int64_t PacketFileMemory::unchecked_from(dos::AppendFile& file) const {
  if (plain_) return 0;
  auto it = files_.find(file.id());
  const std::int64_t size = file.size();
  // An unknown file, an unreadable size or a file shorter than the remembered end: nothing
  // remembered can be relied on, so checking starts at 0.
  if (it == files_.end() || size < 0 || static_cast<std::uint64_t>(size) < it->second.end) return 0;
  const Known& k = it->second;
  // The size alone does not show that the contents were replaced, so the last known header is read
  // back and compared byte for byte.
  if (k.header_at >= 0) {
    std::array<char, kHeaderSize> now{};
    if (!file.read_at(k.header_at, now.data(), now.size()) || now != k.header) return 0;
  }
  return k.foreign ? -1 : static_cast<std::int64_t>(k.end);
}

void PacketFileMemory::checked(const dos::AppendFile& file, std::uint64_t end, std::int64_t header_at,
                               const std::array<char, kHeaderSize>& header, bool foreign) {
  Known& k = files_[file.id()];
  k.end = end;
  // A walk that started at the remembered end may find no further packet. Then header_at is -1
  // while `end` is above 0, and the older header stays as the one to compare; only an `end` of 0
  // means there is no header at all.
  if (header_at >= 0) {
    k.header_at = header_at;
    k.header = header;
  } else if (end == 0) {
    k.header_at = -1;
  }
  k.foreign = foreign;
}

void PacketFileMemory::appended(const dos::AppendFile& file, std::int64_t at, const tambheader& header) {
  Known& k = files_[file.id()];
  // A packet at 100 with a length of 50 ends at 100 + 24 + 50 = 174, where the next check begins.
  k.end = static_cast<std::uint64_t>(at) + kHeaderSize + header.length;
  k.header_at = at;
  k.header = encode_header(header);
  k.foreign = false;
}

namespace {

// What an open of a packet file does once the file is open and locked:
// the torn tail cut away.  A failure closes the file before the run stops.
void heal_tail(dos::FileCalls& calls, dos::AppendFile& file, const std::string& name,
               PacketFileMemory& memory) {
  const std::int64_t from = memory.unchecked_from(file);
  const std::int64_t size = file.size();
  // Nothing to check: the file is marked foreign (-1), or nobody has added to it since it was last
  // looked at.
  if (from < 0 || from == size) return;
  if (size < 0) {
    file.abandon();
    fail(format("Could not read %s, exiting.\n", name.c_str()));
  }

  TailScan scan;
  if (!walk_tail(calls, file, static_cast<std::uint64_t>(from), static_cast<std::uint64_t>(size),
                 memory.plain(), scan)) {
    // Nothing was written: only closed, as it stands.
    file.commit(false);
    fail(format("Could not read %s, exiting.\n", name.c_str()));
  }
  if (scan.torn) {
    if (!file.cut_back(static_cast<std::int64_t>(scan.whole_end))) {
      file.abandon();
      fail(format("Could not write to %s, exiting.\n", name.c_str()));
    }
    dos::print(format("Cut back a partial packet at the end of %s.\n", name.c_str()));
  }
  // Bytes left after the whole packets that are no torn packet stay in the file. With a size of
  // 600, whole packets up to 500 and no tear, the file is marked foreign and later opens skip the
  // walk.
  const bool foreign = !scan.torn && scan.whole_end < static_cast<std::uint64_t>(size);
  // Recorded only after a successful cut, so that the remembered end is also the end of the healed
  // file.
  memory.checked(file, scan.whole_end, scan.last_header_at, scan.last_header, foreign);
}

}  // namespace

std::unique_ptr<dos::AppendFile> open_packet_file(dos::NameResolver& names, const std::string& name,
                                                  PacketFileMemory& memory) {
  auto file = dos::AppendFile::open(names, name);
  if (!file) return nullptr;
  // Healed before the caller gets the file, as a packet appended behind torn bytes would be taken
  // for the rest of the torn one.
  heal_tail(names.calls(), *file, name, memory);
  return file;
}

bool heal_packet_file(dos::NameResolver& names, const std::string& name, PacketFileMemory& memory) {
  auto file = dos::AppendFile::open_existing(names, name);
  if (!file) return false;
  heal_tail(names.calls(), *file, name, memory);
  file->commit(false);  // nothing was written: only closes the file
  return true;
}

// header.length must already equal the size of `texts` plus body_size; it is written as given and
// not compared here.
bool write_packet(dos::AppendFile& file, const tambheader& header, std::string_view texts,
                  dos::BinaryFile& body, std::int64_t body_size, std::size_t block) {
  auto bytes = encode_header(header);
  bool ok = file.write(std::string_view(bytes.data(), bytes.size())) && file.write(texts);
  // At least one byte: with an empty buffer `want` would stay 0 and the loop would never end.
  std::vector<char> buf(block > 0 ? block : 1);
  std::int64_t left = body_size;
  while (ok && left > 0) {
    // A body of 1000 bytes with blocks of 512 is copied as 512 and then 488.
    std::size_t want =
        left > static_cast<std::int64_t>(buf.size()) ? buf.size() : static_cast<std::size_t>(left);
    long got = body.read(buf.data(), want);
    // A body that ends early counts as a failure too, since the header already promises its full
    // length.
    ok = got == static_cast<long>(want) && file.write(std::string_view(buf.data(), want));
    left -= static_cast<std::int64_t>(want);
  }
  if (!ok) file.abandon();
  return ok;
}

bool write_packet(dos::AppendFile& file, const tambheader& header, std::string_view texts,
                  std::string_view body) {
  auto bytes = encode_header(header);
  bool ok = file.write(std::string_view(bytes.data(), bytes.size())) && file.write(texts) && file.write(body);
  if (!ok) file.abandon();
  return ok;
}

bool append_packet(dos::AppendFile& file, const tambheader& header, std::string_view texts,
                   dos::BinaryFile& body, std::int64_t body_size, std::size_t block, bool durable) {
  // The commit is reached only after a complete write; a failed one has already abandoned the
  // file.
  return write_packet(file, header, texts, body, body_size, block) && file.commit(durable);
}

}  // namespace drell
