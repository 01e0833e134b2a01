// Files that the drop writes in a spool directory: the new data file, which
// readers of the directory only ever see whole, and the scratch copy of a
// bare article.  No write takes the free space of the spool's file system
// below the reserve that the file was made with.
//
// The data file is written under a hidden name (beginning with '.', which a
// directory search passes over), flushed to disk, and then given its own
// name by a hard link, which never replaces an existing file; the hidden
// name is removed and the directory flushed.  A file that is never
// published is removed, so a failure leaves nothing behind.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/dos_name.h"
#include "platform/file_calls.h"

namespace newsdrop {

class SpoolFile {
 public:
  enum class Outcome { kPublished, kExists, kFailed };
  enum class Written { kDone, kFailed, kNoRoom };

  // A new hidden file in the host directory `dir` (empty, or ending in
  // '/'), named `prefix`, this process's id, a number not yet taken there
  // and ".tmp", of mode 0640 or less as the umask takes away.  nullptr
  // when none can be made there, with the reason in `error`.  Every call
  // on the file goes through `calls`.
  static std::unique_ptr<SpoolFile> create(dos::FileCalls& calls, const std::string& dir,
                                           std::string_view prefix, std::uint64_t reserve,
                                           std::string& error);
  // A file without a name in `dir`, open for writing and reading, gone once
  // it is closed (made under a hidden name removed at once where the file
  // system cannot make one without a name).
  static std::unique_ptr<SpoolFile> scratch(dos::FileCalls& calls, const std::string& dir,
                                            std::uint64_t reserve, std::string& error);

  // Closes the file and removes its hidden name unless it was published.
  ~SpoolFile();
  SpoolFile(const SpoolFile&) = delete;
  SpoolFile& operator=(const SpoolFile&) = delete;

  // Appends all bytes: `kNoRoom`, with nothing written, when they would
  // leave less than the reserve free.
  Written write(std::string_view bytes);
  // Up to `size` bytes at `offset`: the count, fewer only at the end, -1
  // on a failure.
  long read_at(std::int64_t offset, char* data, std::size_t size);
  // Flushes the file to disk and closes it; false on failure.
  bool finish();
  // Gives the finished file the name `name` in its directory: `kExists`
  // when that name is taken (in any letter case), and nothing changed;
  // `kPublished` when it holds the file, its hidden name is gone and the
  // directory is flushed to disk; `kFailed` otherwise.  A failure to flush
  // the directory is `kFailed` too, with the file already under its name.
  Outcome publish(dos::NameResolver& names, std::string_view name);

  // The hidden file's host path, and its own one once published.
  const std::string& path() const { return path_; }
  bool published() const { return published_; }
  // The reason of the last failure, as the system words it.
  const std::string& error() const { return error_; }

 private:
  SpoolFile(dos::FileCalls& calls, int fd, std::string dir, std::string path, std::uint64_t reserve);
  void failed_with(int err);

  dos::FileCalls& calls_;
  int fd_;
  std::string dir_;   // host directory, ending in '/' or empty
  std::string path_;  // empty for a scratch file
  std::uint64_t reserve_;
  std::string error_;
  bool published_ = false;
};

}  // namespace newsdrop
