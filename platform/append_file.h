// A file that whole records are appended to: packet files and DRELL.LOG.
//
// The file is opened for reading and appending (created when missing; for
// appending only when this user may not read it) and
// held under an exclusive advisory lock until it is closed, so the records
// of concurrent writers never interleave.  Its size at the open is noted;
// when any write of the record fails, or the file cannot be flushed
// cleanly, it is cut back to that size, so it never holds part of a record.
//
// What a failure leaves:
//   a write, or the flush to disk, fails   cut back to the size at the open;
//                                          commit() is false
//   ... and the cut-back fails too          the part written stays (a torn
//                                          record for the next writer to
//                                          cut away); commit() is false
//   the close fails after every byte was   the record is whole in the file;
//   written (and flushed, when asked)      commit() is true
#pragma once

#include <sys/types.h>

#include <compare>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/dos_name.h"
#include "platform/file_calls.h"

namespace dos {

// Which file a descriptor is open on, whatever names it has now.
struct FileId {
  dev_t dev = 0;
  ino_t ino = 0;
  auto operator<=>(const FileId&) const = default;
};

class WrittenFile;

class AppendFile final {
 public:
  // Opens `name` through `names`, whose calls the file is used with;
  // nullptr when the file cannot be opened for appending, created or
  // locked.
  static std::unique_ptr<AppendFile> open(NameResolver& names, std::string_view name);

  // The same for a file that exists and is an ordinary file, opened for
  // reading and appending only, never created: nullptr otherwise.
  static std::unique_ptr<AppendFile> open_existing(NameResolver& names, std::string_view name);

  // Cuts back and closes a file that was neither committed nor abandoned.
  ~AppendFile();
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;

  // The file's size in bytes, as it stands under the lock (filesize): as
  // the open found it, with what this open has cut and written since.
  std::int64_t size() const { return size_; }
  // True when this open created the file.
  bool created() const { return created_; }
  // The host path the name resolved to.
  const std::string& host_path() const { return host_; }
  FileId id() const { return id_; }
  // The open descriptor, for mapping the file (-1 once closed).
  int descriptor() const { return fd_; }
  // Open: neither committed, abandoned nor handed over yet.
  bool is_open() const { return fd_ >= 0; }

  // Reads exactly `size` bytes at `offset`; false on a read error or when
  // the file ends first.
  bool read_at(std::int64_t offset, char* data, std::size_t size);
  // Before anything is written: cuts the file back to `size` bytes, which
  // becomes the size a failed record is cut back to.  False when the file
  // could not be cut; it is then as it was.
  bool cut_back(std::int64_t size);

  // Several records in one open, under the one lock: begin_record() starts
  // the next at the file's end (what is buffered is written first), so that
  // a later failure cuts back only to there; end_record() writes what is
  // buffered, and on failure cuts the record back and keeps the file open;
  // drop_record() cuts it back.  False on failure.
  bool begin_record();
  bool end_record();
  bool drop_record();
  // Writes what is buffered and flushes the file to disk, with its directory
  // entry when this open created it; the file stays open and locked.  False
  // on failure, with nothing cut back.
  bool sync();

  // Adds bytes to the record.  Returns false once a write has failed.
  bool write(std::string_view bytes);
  // Finishes the record: writes what is buffered, flushes it to disk when
  // `durable` (with the directory entry of a file this open created), and
  // closes the file.  On any failure before the close the file is cut back
  // first and the result is false.
  bool commit(bool durable);
  // Finishes the record as commit(false) does, but keeps the descriptor,
  // unlocked, so that the record can be flushed to disk later through the
  // descriptor that wrote it, whatever becomes of its name meanwhile.
  // nullptr (the file cut back) on failure.
  std::unique_ptr<WrittenFile> commit_unsynced();
  // Cuts the file back to its size at the open and closes it.  False when
  // the cut-back failed, or when the file was found shorter than that size
  // (cut short by another program meanwhile), which is then left as it is.
  bool abandon();

 private:
  AppendFile(int fd, std::string host, bool created, std::int64_t start, FileId id, FileCalls& calls);
  bool flush_buffer();
  // Back to the size where the record began, unless the file is shorter.
  bool cut_to_start();
  void close_fd();

  int fd_;
  std::string host_;
  bool created_;
  std::int64_t start_size_;
  std::int64_t size_;
  FileId id_;
  FileCalls& calls_;
  bool ok_ = true;
  std::string buffer_;
};

// A file that records were appended to and that is still to be flushed to
// disk.  The descriptor is closed at destruction.
class WrittenFile {
 public:
  ~WrittenFile();
  WrittenFile(const WrittenFile&) = delete;
  WrittenFile& operator=(const WrittenFile&) = delete;

  FileId id() const { return id_; }
  bool created() const { return created_; }
  // Flushes the file to disk, and its directory when the file was created
  // and `with_directory`; the descriptor is closed once the file is flushed.
  bool sync(bool with_directory = true);
  // Flushes the directory that holds the file to disk.
  bool sync_directory();
  // The host directory that holds the file.
  std::string directory() const;

 private:
  friend class AppendFile;
  WrittenFile(int fd, std::string host, bool created, FileId id, FileCalls& calls)
      : fd_(fd), host_(std::move(host)), created_(created), id_(id), calls_(calls) {}

  int fd_;  // -1 once flushed and closed
  std::string host_;
  bool created_;
  FileId id_;
  FileCalls& calls_;
};

}  // namespace dos
