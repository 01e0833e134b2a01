// A new file that readers of its directory only ever see whole.
//
// It is written under a hidden temporary name (beginning with '.', which a
// directory search passes over), flushed to disk, and then given its final
// name by a hard link, which never replaces an existing file; the temporary
// name is removed and the directory flushed.  A file that is never
// published is removed, so a failure leaves nothing behind.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace dos {

class StagedFile {
 public:
  enum class Outcome { kPublished, kExists, kFailed };

  // Creates a file exclusively in the DOS-style directory `dir` (empty for
  // the current directory), under `prefix` followed by a number unique to
  // this process and ".tmp".  `prefix` should begin with '.'.  The file
  // gets mode 0640, or less where the umask takes more away.  nullptr when
  // no file can be made there, with the reason in `error`.
  static std::unique_ptr<StagedFile> create(std::string_view dir, std::string_view prefix,
                                            std::string& error);

  // Removes the temporary name unless the file was published.
  ~StagedFile();
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  // Writes all bytes; false on a failed or short write.
  bool write(std::string_view bytes);
  // Flushes the file to disk and closes it; false on failure.
  bool finish();
  // Gives the finished file the name `name` in its directory: `exists` when
  // that name is taken (in any letter case), and nothing changed;
  // `published` when it holds the file, its temporary name is gone and the
  // directory is flushed to disk; `failed` otherwise.  A failure to flush
  // the directory is `failed` too, with the file already under its name.
  Outcome publish(std::string_view name);

  // The temporary file's host path, and its final one once published.
  const std::string& path() const { return path_; }
  // The file holds its final name.
  bool published() const { return published_; }
  // The reason of the last failure, as the system words it.
  const std::string& error() const { return error_; }

 private:
  StagedFile(int fd, std::string dir, std::string path);
  void failed_with(int err);

  int fd_;
  std::string dir_;  // host directory, ending in '/' or empty
  std::string path_;
  std::string error_;
  bool published_ = false;
};

}  // namespace dos
