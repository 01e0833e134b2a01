#include "platform/text_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos_name.h"
#include "platform/fd_io.h"

namespace dos {
namespace {
constexpr std::size_t kFlushAt = 16 * 1024;
}  // namespace

std::unique_ptr<TextWriter> TextWriter::create_new(std::string_view name, Outcome& outcome) {
  std::string host = resolve(name);
  int fd = ::open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    outcome = errno == EEXIST ? Outcome::exists : Outcome::failed;
    return nullptr;
  }
  outcome = Outcome::created;
  return std::unique_ptr<TextWriter>(new TextWriter(fd));
}

TextWriter::~TextWriter() {
  if (fd_ >= 0) ::close(fd_);
}

bool TextWriter::flush() {
  if (ok_) ok_ = write_all(fd_, buffer_.data(), buffer_.size());
  buffer_.clear();
  return ok_;
}

bool TextWriter::write(std::string_view text) {
  if (!ok_) return false;
  for (char c : text) {
    if (c == '\n') buffer_.push_back('\r');
    buffer_.push_back(c);
  }
  written_ += static_cast<std::int64_t>(text.size());
  for (char c : text) written_ += c == '\n';
  if (buffer_.size() >= kFlushAt) flush();
  return ok_;
}

bool TextWriter::close() {
  if (fd_ < 0) return false;
  bool good = flush();
  int fd = fd_;
  fd_ = -1;
  return ::close(fd) == 0 && good;
}

bool remove_file(std::string_view name) {
  std::string host;
  return on_resolved(name, host, [](const std::string& h) { return h.empty() ? -1 : ::unlink(h.c_str()); }) == 0;
}

bool delete_file(std::string_view name, FileCalls& calls) {
  std::string host = resolve(name);
  return calls.unlink(host.c_str()) == 0 || errno == ENOENT;
}

}  // namespace dos
