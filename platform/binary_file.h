// Files read and written byte for byte (DOS binary mode).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/dos_name.h"
#include "platform/file_calls.h"

namespace dos {

class BinaryFile final {
 public:
  // Opens a DOS-style name for binary reading through `names`, whose
  // calls the file is used with; nullptr when it cannot be opened (a
  // directory cannot be opened either).
  static std::unique_ptr<BinaryFile> open_read(NameResolver& names, std::string_view name);
  // Opens for binary reading a file that this program made, by the host
  // path it was made under: one call.  nullptr when it cannot be opened.
  static std::unique_ptr<BinaryFile> open_made(FileCalls& calls, const std::string& host);
  // An anonymous file open for reading and writing, gone when it is closed
  // or the program ends (tmpfile): in $TMPDIR when a file can be made there,
  // else in /tmp.  nullptr when none can be made.
  static std::unique_ptr<BinaryFile> anonymous(FileCalls& calls);

  ~BinaryFile();
  BinaryFile(const BinaryFile&) = delete;
  BinaryFile& operator=(const BinaryFile&) = delete;

  // Writes all bytes at the current position; false on a failed or short write.
  bool write(std::string_view bytes);
  // Reads up to `size` bytes, fewer only at the end of the file.  Returns the
  // count read, or -1 on a read error.
  long read(char* data, std::size_t size);
  // Reads up to `size` bytes at `offset`, the position unchanged.  Returns
  // the count read, fewer only at the end of the file, or -1 on a read error.
  long read_at(std::int64_t offset, char* data, std::size_t size);
  // Positions the file at its start.
  bool rewind();
  // The size of the file in bytes (filesize), -1 on failure; the position is kept.
  std::int64_t size() const;

 private:
  BinaryFile(FileCalls& calls, int fd) : calls_(calls), fd_(fd) {}
  FileCalls& calls_;
  int fd_;
};

}  // namespace dos
