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

TextWriter::TextWriter(int fd) {
  spare().lend(buffer_);
  start(fd);
}

void TextWriter::start(int fd) {
  fd_ = fd;
  ok_ = true;
  flushed_ = 0;
  // Room for a flush's worth and as much again, so that the lines of a
  // body go in without the buffer growing.
  if (buffer_.size() < 2 * kFlushAt) buffer_.resize(2 * kFlushAt);
  next_ = buffer_.data();
  end_ = buffer_.data() + buffer_.size();
  flush_at_ = buffer_.data() + kFlushAt;
}

std::unique_ptr<TextWriter> TextWriter::create_new(std::string_view name, Outcome& outcome) {
  return create_new_at(resolve(name), outcome);
}

std::unique_ptr<TextWriter> TextWriter::create_new_at(const std::string& host, Outcome& outcome) {
  std::unique_ptr<TextWriter> writer;
  create_new_at(host, outcome, writer);
  return writer;
}

void TextWriter::create_new_at(const std::string& host, Outcome& outcome, std::unique_ptr<TextWriter>& writer) {
  int fd = ::open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    outcome = errno == EEXIST ? Outcome::kExists : Outcome::kFailed;
    writer.reset();
    return;
  }
  outcome = Outcome::kCreated;
  if (writer && writer->fd_ < 0) {
    writer->start(fd);
  } else {
    writer.reset(new TextWriter(fd));
  }
}

TextWriter::~TextWriter() {
  if (fd_ >= 0) ::close(fd_);
  spare().take_back(buffer_);
}

// Writes what is buffered and empties the buffer; once a write has failed,
// nothing more is written.
bool TextWriter::flush() {
  const std::size_t used = static_cast<std::size_t>(next_ - buffer_.data());
  if (ok_ && used > 0) ok_ = write_all(fd_, buffer_.data(), used);
  flushed_ += static_cast<std::int64_t>(used);
  next_ = buffer_.data();
  if (!ok_) end_ = next_;  // no room: write_line takes its slow part, which answers false
  return ok_;
}

void TextWriter::make_room(std::size_t room) {
  const std::size_t used = static_cast<std::size_t>(next_ - buffer_.data());
  if (buffer_.size() - used < room) {
    // Grown as a text grows, to twice its size at least: the buffer ends up
    // as large as the largest run of text between two flushes needs.
    const std::size_t twice = 2 * buffer_.size();
    buffer_.resize(used + room > twice ? used + room : twice);
    next_ = buffer_.data() + used;
    end_ = buffer_.data() + buffer_.size();
    flush_at_ = buffer_.data() + kFlushAt;
  }
}

void TextWriter::added(std::size_t added) {
  next_ += added;
  if (next_ >= flush_at_) flush();
}

bool TextWriter::write(std::string_view text) {
  if (!ok_) return false;
  make_room(2 * text.size());
  added(static_cast<std::size_t>(put_dos_text(next_, text) - next_));
  return ok_;
}

bool TextWriter::write_line_slowly(std::string_view line) {
  if (!ok_) return false;
  if (line.empty()) return true;
  make_room(line.size() + 1);
  return write_line(line);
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
