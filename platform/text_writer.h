// DOS text mode writing: a new file written so that every LF becomes
// CR LF, and the same rule for a text at hand.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/dos_name.h"
#include "platform/file_calls.h"

namespace dos {

class TextWriter {
 public:
  enum class Outcome { kCreated, kExists, kFailed };

  // Creates the file exclusively: an existing file of that name (in any
  // letter case) is never overwritten.  nullptr with `outcome` exists when
  // the name is taken, failed when the file cannot be made for another reason.
  // Made through `names`, whose calls the file is then written with.
  static std::unique_ptr<TextWriter> create_new(NameResolver& names, std::string_view name, Outcome& outcome);
  // The same for a host path already resolved, the name in it known to be
  // free in every letter case: one call.
  static std::unique_ptr<TextWriter> create_new_at(FileCalls& calls, const std::string& host,
                                                   Outcome& outcome);

  ~TextWriter();
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;

  // Writes the text in DOS form.  False once a write has failed.
  bool write(std::string_view text);
  // The bytes written so far, as they stand in the file (filesize).
  std::int64_t size() const { return flushed_ + static_cast<std::int64_t>(used_); }
  // Writes what is buffered and closes the file; false on any failure.
  bool close();

 private:
  TextWriter(FileCalls& calls, int fd) : calls_(calls), fd_(fd) {}
  bool flush();
  void make_room(std::size_t bytes);

  FileCalls& calls_;
  int fd_;
  bool ok_ = true;            // no write has failed
  std::int64_t flushed_ = 0;  // bytes handed to the file
  // Text in DOS form not yet handed to the file: the first used_ of the
  // size_ bytes of buffer_ (not cleared when made).
  std::unique_ptr<char[]> buffer_;
  std::size_t size_ = 0;
  std::size_t used_ = 0;
};

// Appends `text` to `out` as DOS text mode writes it: each LF becomes
// CR LF, a CR already before it included.
void append_dos_text(std::string& out, std::string_view text);
// The same as a text of its own.
std::string to_dos_text(std::string_view text);

}  // namespace dos
