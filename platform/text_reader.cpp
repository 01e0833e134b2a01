#include "platform/text_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace dos {
namespace {
constexpr std::size_t kChunk = 64 * 1024;  // bytes asked for by one read
constexpr char kCr = '\r';
constexpr char kCtrlZ = '\x1a';

int open_for_reading(NameResolver& names, std::string_view name) {
  FileCalls& calls = names.calls();
  std::string host;
  return names.on_resolved(
      name, host, [&calls](const std::string& h) { return calls.open(h.c_str(), O_RDONLY | O_CLOEXEC, 0); });
}

// Moves the n bytes at `from` to `to` (at or before it) with every CR
// dropped; returns the end of what was written.
char* move_without_cr(char* to, const char* from, std::size_t n) {
  const char* const end = from + n;
  while (const void* cr = std::memchr(from, kCr, static_cast<std::size_t>(end - from))) {
    const auto run = static_cast<std::size_t>(static_cast<const char*>(cr) - from);
    std::memmove(to, from, run);
    to += run;
    from += run + 1;
  }
  const auto rest = static_cast<std::size_t>(end - from);
  if (to != from) std::memmove(to, from, rest);  // most text holds no CR and stays where it was read
  return to + rest;
}

}  // namespace

std::unique_ptr<TextReader> TextReader::open(NameResolver& names, std::string_view name) {
  return opened(names.calls(), open_for_reading(names, name));
}

std::unique_ptr<TextReader> TextReader::standard_input(FileCalls& calls) {
  return std::unique_ptr<TextReader>(new TextReader(calls, STDIN_FILENO, false));
}

// The first read tells a directory (which cannot be opened) without a call
// of its own.  Its bytes are left as read, for untaken().
std::unique_ptr<TextReader> TextReader::opened(FileCalls& calls, int fd) {
  if (fd < 0) return nullptr;
  std::unique_ptr<TextReader> reader(new TextReader(calls, fd, true));
  if (!reader->read_more() && reader->failed_ && errno == EISDIR) return nullptr;
  return reader;
}

TextReader::~TextReader() {
  if (owned_) calls_.close(fd_);
}

// Reads the next block of bytes after the text not yet handed out, which
// is moved to the front first; false at the end of the stream.
bool TextReader::read_more() {
  if (ended_) return false;
  end_ -= start_;
  if (buffer_.size < end_ + kChunk) {
    // The first read, or a line longer than the text held so far.
    const std::size_t size = end_ + kChunk > 2 * buffer_.size ? end_ + kChunk : 2 * buffer_.size;
    std::unique_ptr<char[]> bytes(new char[size]);
    if (end_ > 0) std::memcpy(bytes.get(), buffer_.bytes.get() + start_, end_);
    buffer_.bytes = std::move(bytes);
    buffer_.size = size;
  } else if (end_ > 0) {
    std::memmove(buffer_.bytes.get(), buffer_.bytes.get() + start_, end_);
  }
  start_ = 0;
  ssize_t n;
  do {
    n = calls_.read(fd_, buffer_.bytes.get() + end_, kChunk);
  } while (n < 0 && errno == EINTR);
  if (n <= 0) {
    failed_ = n < 0;
    ended_ = true;
    raw_at_ = raw_end_ = end_;
    return false;
  }
  raw_at_ = end_;
  raw_end_ = end_ + static_cast<std::size_t>(n);
  return true;
}

// Translates the bytes read and not yet translated (reading more where
// there are none) onto the end of the text; false at the end of the
// stream.  A Ctrl-Z among them ends it: it and the bytes after it go.
bool TextReader::fill() {
  if (raw_at_ == raw_end_ && !read_more()) return false;
  char* const raw = buffer_.bytes.get() + raw_at_;
  std::size_t n = raw_end_ - raw_at_;
  if (const void* z = std::memchr(raw, kCtrlZ, n)) {
    n = static_cast<std::size_t>(static_cast<const char*>(z) - raw);
    ended_ = true;
  }
  end_ = static_cast<std::size_t>(move_without_cr(buffer_.bytes.get() + end_, raw, n) - buffer_.bytes.get());
  raw_at_ = raw_end_ = end_;
  return true;
}

// next_line where the text at hand holds neither the line's LF nor
// `limit` characters: the rest of the line is still to be read.
bool TextReader::next_line_read(std::string_view& line, std::size_t limit) {
  std::size_t scanned = end_ - start_;  // bytes from start_ on known to hold no LF
  while (fill()) {
    const char* const text = buffer_.bytes.get() + start_;
    const std::size_t avail = end_ - start_;
    const std::size_t window = avail < limit ? avail : limit;
    if (const void* lf = std::memchr(text + scanned, '\n', window - scanned)) {
      return take(line, static_cast<std::size_t>(static_cast<const char*>(lf) - text) + 1);
    }
    if (avail >= limit) return take(line, limit);
    scanned = avail;
  }
  // The end of the stream: what is left is the last line, if anything is.
  line = std::string_view();
  return end_ > start_ && take(line, end_ - start_);
}

bool TextReader::take(std::string_view& line, std::size_t n) {
  line = std::string_view(buffer_.bytes.get() + start_, n);
  start_ += n;
  return true;
}

bool TextReader::read_line(std::string& line, std::size_t limit) {
  std::string_view view;
  const bool got = next_line(view, limit);
  line.assign(view);
  return got;
}

std::string_view TextReader::untaken() const {
  return std::string_view(buffer_.bytes.get() + raw_at_, raw_end_ - raw_at_);
}

void TextReader::skip_untaken(std::size_t n) {
  if (n > raw_end_ - raw_at_) n = raw_end_ - raw_at_;
  raw_at_ += n;
}

bool TextReader::rewind() {
  if (calls_.lseek(fd_, 0, SEEK_SET) != 0) return false;
  start_ = end_ = raw_at_ = raw_end_ = 0;
  ended_ = failed_ = false;
  return true;
}

}  // namespace dos
