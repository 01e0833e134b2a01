#include "platform/text_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/dos_name.h"
#include "platform/fd_io.h"

namespace dos {
namespace {
constexpr char kCr = '\r';
constexpr char kCtrlZ = '\x1a';
constexpr std::size_t kChunk = 64 * 1024;
}  // namespace

std::unique_ptr<TextReader> TextReader::open(std::string_view name) { return open_into(name, nullptr); }

std::unique_ptr<TextReader> TextReader::open(std::string_view name, std::string& storage) {
  return open_into(name, &storage);
}

std::unique_ptr<TextReader> TextReader::open_into(std::string_view name, std::string* storage) {
  std::string host;
  int fd = on_resolved(name, host, [](const std::string& h) { return ::open(h.c_str(), O_RDONLY | O_CLOEXEC); });
  if (fd < 0) return nullptr;
  std::unique_ptr<TextReader> reader(new TextReader(fd, true, storage));
  // The first read tells a directory (which cannot be opened) without a
  // call of its own.
  if (!reader->fill() && reader->failed_ && errno == EISDIR) return nullptr;
  return reader;
}

std::unique_ptr<TextReader> TextReader::standard_input() {
  return std::unique_ptr<TextReader>(new TextReader(STDIN_FILENO, false));
}

TextReader::TextReader(int fd, bool owned, std::string* storage)
    : fd_(fd), owned_(owned), buffer_(storage != nullptr ? *storage : own_) {
  buffer_.clear();
}

TextReader::~TextReader() {
  if (owned_) ::close(fd_);
}

bool TextReader::fill() {
  if (ended_) return false;
  char raw[kChunk];
  ssize_t n;
  do {
    n = ::read(fd_, raw, sizeof raw);
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    failed_ = true;
    ended_ = true;
    return false;
  }
  if (n == 0) {
    ended_ = true;
    return false;
  }
  if (start_ > 0) {
    buffer_.erase(0, start_);
    start_ = 0;
  }
  // Copy the runs between CR bytes whole; a Ctrl-Z ends the stream.
  const char* p = raw;
  const char* end = raw + n;
  if (const void* z = std::memchr(p, kCtrlZ, static_cast<std::size_t>(n))) {
    end = static_cast<const char*>(z);
    ended_ = true;
  }
  const std::size_t kept = buffer_.size();
  buffer_.resize(kept + static_cast<std::size_t>(end - p));
  char* out = buffer_.data() + kept;
  while (p < end) {
    const void* cr = std::memchr(p, kCr, static_cast<std::size_t>(end - p));
    const char* stop = cr != nullptr ? static_cast<const char*>(cr) : end;
    std::memcpy(out, p, static_cast<std::size_t>(stop - p));
    out += stop - p;
    p = stop + (cr != nullptr ? 1 : 0);
  }
  buffer_.resize(static_cast<std::size_t>(out - buffer_.data()));
  return true;
}

bool TextReader::read_line(std::string& line, std::size_t limit) {
  std::string_view view;
  if (!next_line(view, limit)) {
    line.clear();
    return false;
  }
  line.assign(view);
  return true;
}

bool TextReader::next_line(std::string_view& line, std::size_t limit) {
  line = std::string_view();
  if (limit == 0) return true;
  std::size_t scanned = 0;  // bytes after start_ known to hold no LF
  for (;;) {
    std::size_t avail = buffer_.size() - start_;
    std::string::size_type lf = buffer_.find('\n', start_ + scanned);
    std::size_t take = 0;
    if (lf != std::string::npos && lf - start_ < limit) {
      take = lf - start_ + 1;
    } else if (avail >= limit) {
      take = limit;
    }
    if (take > 0) {
      line = std::string_view(buffer_).substr(start_, take);
      start_ += take;
      return true;
    }
    scanned = avail;
    if (!fill()) {
      if (buffer_.size() == start_) return false;
      line = std::string_view(buffer_).substr(start_);
      start_ = buffer_.size();
      return true;
    }
  }
}

bool TextReader::rewind() {
  if (::lseek(fd_, 0, SEEK_SET) != 0) return false;
  buffer_.clear();
  start_ = 0;
  ended_ = false;
  failed_ = false;
  return true;
}

std::string to_dos_text(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16 + 2);
  for (char c : text) {
    if (c == '\n') out.push_back('\r');
    out.push_back(c);
  }
  return out;
}

}  // namespace dos
