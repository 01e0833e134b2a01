#include "platform/text_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/internal/fd_io.h"

namespace dos {
namespace {
// Large enough for an article's staged body to go in one write.
constexpr std::size_t kFlushAt = 40 * 1024;

// Writes `text` to `out` in DOS form and returns the end of what it wrote;
// `out` has room for twice the text's bytes.
char* put_dos_text(char* out, std::string_view text) {
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end) {
    const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
    const auto run = static_cast<std::size_t>((lf != nullptr ? static_cast<const char*>(lf) : end) - p);
    std::memcpy(out, p, run);
    out += run;
    p += run;
    if (lf != nullptr) {
      *out++ = '\r';
      *out++ = '\n';
      ++p;
    }
  }
  return out;
}

}  // namespace

std::unique_ptr<TextWriter> TextWriter::create_new(NameResolver& names, std::string_view name,
                                                   Outcome& outcome) {
  return create_new_at(names.calls(), names.resolve(name), outcome);
}

std::unique_ptr<TextWriter> TextWriter::create_new_at(FileCalls& calls, const std::string& host,
                                                      Outcome& outcome) {
  const int fd = calls.open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    outcome = errno == EEXIST ? Outcome::kExists : Outcome::kFailed;
    return nullptr;
  }
  outcome = Outcome::kCreated;
  return std::unique_ptr<TextWriter>(new TextWriter(calls, fd));
}

TextWriter::~TextWriter() {
  if (fd_ >= 0) calls_.close(fd_);
}

// Writes what is buffered and empties the buffer; once a write has failed,
// nothing more is written.
bool TextWriter::flush() {
  if (ok_ && used_ > 0) ok_ = write_all(calls_, fd_, buffer_.get(), used_);
  flushed_ += static_cast<std::int64_t>(used_);
  used_ = 0;
  return ok_;
}

// Room for `bytes` more after those buffered: at first a flush's worth and
// as much again, so that the lines of a body go in without the buffer
// growing; more for a longer text.
void TextWriter::make_room(std::size_t bytes) {
  if (used_ + bytes <= size_) return;
  const std::size_t size = std::max({used_ + bytes, 2 * size_, 2 * kFlushAt});
  std::unique_ptr<char[]> buffer(new char[size]);
  if (used_ > 0) std::memcpy(buffer.get(), buffer_.get(), used_);
  buffer_ = std::move(buffer);
  size_ = size;
}

bool TextWriter::write(std::string_view text) {
  if (!ok_) return false;
  make_room(2 * text.size());
  used_ = static_cast<std::size_t>(put_dos_text(buffer_.get() + used_, text) - buffer_.get());
  return used_ < kFlushAt || flush();
}

bool TextWriter::close() {
  if (fd_ < 0) return false;
  const bool good = flush();
  const int fd = fd_;
  fd_ = -1;
  return calls_.close(fd) == 0 && good;
}

void append_dos_text(std::string& out, std::string_view text) {
  const std::size_t at = out.size();
  out.resize(at + 2 * text.size());
  out.resize(static_cast<std::size_t>(put_dos_text(out.data() + at, text) - out.data()));
}

std::string to_dos_text(std::string_view text) {
  std::string out;
  append_dos_text(out, text);
  return out;
}

}  // namespace dos
