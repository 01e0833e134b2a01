// A file that whole records are appended to: packet files and DRELL.LOG.
//
// The file is opened for binary appending (created when missing) and held
// under an exclusive advisory lock until it is closed, so the records of
// concurrent writers never interleave.  Its size at the open is noted; when
// any write of the record fails, or the file cannot be flushed and closed
// cleanly, it is cut back to that size, so it never holds part of a record.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace dos {

class AppendFile {
 public:
  // nullptr when the file cannot be opened, created or locked.
  static std::unique_ptr<AppendFile> open(std::string_view name);

  // Cuts back and closes a file that was neither committed nor abandoned.
  ~AppendFile();
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;

  // The file's size in bytes, as it stands under the lock (filesize).
  std::int64_t size() const;
  // True when this open created the file.
  bool created() const { return created_; }
  // The host path the name resolved to.
  const std::string& host_path() const { return host_; }

  // Adds bytes to the record.  Returns false once a write has failed.
  bool write(std::string_view bytes);
  // Finishes the record: writes what is buffered, flushes it to disk when
  // `durable` (with the directory entry of a file this open created), and
  // closes the file.  On any failure the file is cut back first.
  bool commit(bool durable);
  // Cuts the file back to its size at the open and closes it.
  void abandon();

 private:
  AppendFile(int fd, std::string host, bool created, std::int64_t start);
  bool flush_buffer();
  void close_fd();

  int fd_;
  std::string host_;
  bool created_;
  std::int64_t start_size_;
  bool ok_ = true;
  std::string buffer_;
};

// Flushes a file that was appended to earlier to disk.  False on failure.
bool sync_file(const std::string& host_path);
// Flushes the directory that holds `host_path` to disk.  False on failure.
bool sync_directory_of(const std::string& host_path);

}  // namespace dos
