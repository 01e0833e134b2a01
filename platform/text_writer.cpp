#include "platform/text_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/dos_name.h"
#include "platform/internal/fd_io.h"
#include "platform/internal/spare_buffer.h"

namespace dos {
namespace {
// Large enough for an article's staged body to go in one write.
constexpr std::size_t kFlushAt = 40 * 1024;

SpareBuffer& spare() {
  static SpareBuffer& buffer = *new SpareBuffer;  // kept to the end of the run
  return buffer;
}
}  // namespace

TextWriter::TextWriter(int fd) : fd_(fd) { spare().lend(buffer_); }

std::unique_ptr<TextWriter> TextWriter::create_new(std::string_view name, Outcome& outcome) {
  return create_new_at(resolve(name), outcome);
}

std::unique_ptr<TextWriter> TextWriter::create_new_at(const std::string& host, Outcome& outcome) {
  int fd = ::open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    outcome = errno == EEXIST ? Outcome::kExists : Outcome::kFailed;
    return nullptr;
  }
  outcome = Outcome::kCreated;
  return std::unique_ptr<TextWriter>(new TextWriter(fd));
}

TextWriter::~TextWriter() {
  if (fd_ >= 0) ::close(fd_);
  spare().take_back(buffer_);
}

// Writes what is buffered and empties the buffer; once a write has failed,
// nothing more is written.
bool TextWriter::flush() {
  if (ok_ && used_ > 0) ok_ = write_all(fd_, buffer_.data(), used_);
  used_ = 0;
  return ok_;
}

void TextWriter::make_room(std::size_t room) {
  if (buffer_.size() - used_ < room) {
    // Grown as a text grows, to twice its size at least: the buffer ends up
    // as large as the largest run of text between two flushes needs.
    const std::size_t twice = 2 * buffer_.size();
    buffer_.resize(used_ + room > twice ? used_ + room : twice);
  }
}

void TextWriter::added(std::size_t added) {
  used_ += added;
  written_ += static_cast<std::int64_t>(added);
  if (used_ >= kFlushAt) flush();
}

bool TextWriter::write(std::string_view text) {
  if (!ok_) return false;
  make_room(2 * text.size());
  char* at = buffer_.data() + used_;
  added(static_cast<std::size_t>(put_dos_text(at, text) - at));
  return ok_;
}

bool TextWriter::write_line(std::string_view line) {
  if (!ok_) return false;
  // A line holds no LF before its last byte, so put_dos_text would copy
  // all of it but a last LF in one run and turn that LF into CR LF: the
  // same bytes as here.
  const std::size_t n = line.size();
  if (buffer_.size() - used_ < n + 1) [[unlikely]] make_room(n + 1);
  char* at = buffer_.data() + used_;
  std::size_t put = n;
  if (n > 0 && line[n - 1] == '\n') {
    std::memcpy(at, line.data(), n - 1);
    at[n - 1] = '\r';
    at[n] = '\n';
    put = n + 1;
  } else if (n > 0) {
    std::memcpy(at, line.data(), n);
  }
  used_ += put;
  written_ += static_cast<std::int64_t>(put);
  if (used_ >= kFlushAt) [[unlikely]] flush();
  return ok_;
}

bool TextWriter::close() {
  if (fd_ < 0) return false;
  bool good = flush();
  int fd = fd_;
  fd_ = -1;
  return ::close(fd) == 0 && good;
}

char* put_dos_text(char* out, std::string_view text) {
  // The runs between LF bytes are copied whole.
  while (!text.empty()) {
    const void* lf = std::memchr(text.data(), '\n', text.size());
    const std::size_t run =
        lf == nullptr ? text.size() : static_cast<std::size_t>(static_cast<const char*>(lf) - text.data());
    std::memcpy(out, text.data(), run);
    out += run;
    if (lf == nullptr) break;
    *out++ = '\r';
    *out++ = '\n';
    text.remove_prefix(run + 1);
  }
  return out;
}

void append_dos_text(std::string& out, std::string_view text) {
  const std::size_t at = out.size();
  out.resize(at + 2 * text.size());
  char* end = put_dos_text(out.data() + at, text);
  out.resize(static_cast<std::size_t>(end - out.data()));
}

std::string to_dos_text(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16 + 2);
  append_dos_text(out, text);
  return out;
}

}  // namespace dos
