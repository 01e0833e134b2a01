#include "platform/text_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos_name.h"
#include "platform/internal/fd_io.h"

namespace dos {
namespace {
// Large enough for an article's staged body to go in one write.
constexpr std::size_t kFlushAt = 40 * 1024;
}  // namespace

std::unique_ptr<TextWriter> TextWriter::create_new(std::string_view name, Outcome& outcome) {
  return create_new_at(resolve(name), outcome);
}

std::unique_ptr<TextWriter> TextWriter::create_new_at(const std::string& host, Outcome& outcome) {
  const int fd = ::open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    outcome = errno == EEXIST ? Outcome::kExists : Outcome::kFailed;
    return nullptr;
  }
  outcome = Outcome::kCreated;
  return std::unique_ptr<TextWriter>(new TextWriter(fd));
}

void TextWriter::create_new_at(const std::string& host, Outcome& outcome,
                               std::unique_ptr<TextWriter>& writer) {
  writer = create_new_at(host, outcome);
}

TextWriter::~TextWriter() {
  if (fd_ >= 0) ::close(fd_);
}

// Writes what is buffered and empties the buffer; once a write has failed,
// nothing more is written.
bool TextWriter::flush() {
  if (ok_ && !buffer_.empty()) ok_ = write_all(fd_, buffer_.data(), buffer_.size());
  flushed_ += static_cast<std::int64_t>(buffer_.size());
  buffer_.clear();
  return ok_;
}

bool TextWriter::write(std::string_view text) {
  if (!ok_) return false;
  append_dos_text(buffer_, text);
  return buffer_.size() < kFlushAt || flush();
}

bool TextWriter::close() {
  if (fd_ < 0) return false;
  const bool good = flush();
  const int fd = fd_;
  fd_ = -1;
  return ::close(fd) == 0 && good;
}

void append_dos_text(std::string& out, std::string_view text) {
  for (std::size_t lf; (lf = text.find('\n')) != std::string_view::npos; text.remove_prefix(lf + 1)) {
    out.append(text.substr(0, lf)).append("\r\n");
  }
  out.append(text);
}

std::string to_dos_text(std::string_view text) {
  std::string out;
  append_dos_text(out, text);
  return out;
}

}  // namespace dos
