#include "platform/text_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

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

bool TextWriter::flush() { return flush_gathered(system_file_calls(), fd_, buffer_, ok_); }

bool TextWriter::write(std::string_view text) {
  if (!ok_) return false;
  const std::size_t before = buffer_.size();
  append_dos_text(buffer_, text);
  written_ += static_cast<std::int64_t>(buffer_.size() - before);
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

void append_dos_text(std::string& out, std::string_view text) {
  // The runs between LF bytes are copied whole.
  for (std::string_view rest = text; !rest.empty();) {
    const std::string_view::size_type lf = rest.find('\n');
    if (lf == std::string_view::npos) {
      out.append(rest);
      break;
    }
    out.append(rest.data(), lf);
    out.append("\r\n", 2);
    rest.remove_prefix(lf + 1);
  }
}

std::string to_dos_text(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16 + 2);
  append_dos_text(out, text);
  return out;
}

}  // namespace dos
