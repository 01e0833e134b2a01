#include "platform/text_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos_name.h"

namespace dos {
namespace {
constexpr std::size_t kChunk = 64 * 1024;  // bytes asked for by one read
constexpr char kCr = '\r';
constexpr char kCtrlZ = '\x1a';

int open_for_reading(std::string_view name) {
  std::string host;
  return on_resolved(name, host,
                     [](const std::string& h) { return ::open(h.c_str(), O_RDONLY | O_CLOEXEC); });
}

// Appends `bytes` to `out` with every CR dropped.
void append_without_cr(std::string& out, std::string_view bytes) {
  for (std::size_t cr; (cr = bytes.find(kCr)) != std::string_view::npos; bytes.remove_prefix(cr + 1)) {
    out.append(bytes.substr(0, cr));
  }
  out.append(bytes);
}

}  // namespace

std::unique_ptr<TextReader> TextReader::open(std::string_view name) {
  return opened(open_for_reading(name), nullptr);
}

std::unique_ptr<TextReader> TextReader::open(std::string_view name, Storage& storage) {
  return opened(open_for_reading(name), &storage);
}

std::unique_ptr<TextReader> TextReader::standard_input() {
  return std::unique_ptr<TextReader>(new TextReader(STDIN_FILENO, false, nullptr));
}

// The first read tells a directory (which cannot be opened) without a call
// of its own.  Its bytes are left as read, for untaken().
std::unique_ptr<TextReader> TextReader::opened(int fd, Storage* storage) {
  if (fd < 0) return nullptr;
  std::unique_ptr<TextReader> reader(new TextReader(fd, true, storage));
  if (!reader->read_block() && reader->failed_ && errno == EISDIR) return nullptr;
  return reader;
}

TextReader::TextReader(int fd, bool owned, Storage* storage)
    : fd_(fd),
      owned_(owned),
      lent_(storage != nullptr && !storage->lent ? storage : nullptr),
      buffers_(lent_ != nullptr ? *lent_ : own_) {
  buffers_.lent = true;
  buffers_.block.resize(kChunk);
  buffers_.text.clear();
}

TextReader::~TextReader() {
  if (owned_) ::close(fd_);
  buffers_.lent = false;
}

// Reads the next block of raw bytes, once the last one is used up.
bool TextReader::read_block() {
  if (raw_at_ < raw_end_) return true;
  if (ended_) return false;
  ssize_t n;
  do {
    n = ::read(fd_, buffers_.block.data(), kChunk);
  } while (n < 0 && errno == EINTR);
  if (n <= 0) {
    failed_ = n < 0;
    ended_ = true;
    return false;
  }
  raw_at_ = 0;
  raw_end_ = static_cast<std::size_t>(n);
  return true;
}

// Translates the bytes read and not yet translated (reading more when there
// are none) after the text not yet handed out; false at the end of the
// stream.  A Ctrl-Z among them ends it: the bytes from it on are dropped.
bool TextReader::fill() {
  if (!read_block()) return false;
  std::string& text = buffers_.text;
  text.erase(0, start_);
  start_ = 0;
  std::string_view raw(buffers_.block.data() + raw_at_, raw_end_ - raw_at_);
  if (const std::size_t z = raw.find(kCtrlZ); z != std::string_view::npos) {
    raw = raw.substr(0, z);
    ended_ = true;
  }
  append_without_cr(text, raw);
  raw_at_ = raw_end_;
  return true;
}

bool TextReader::take(std::string_view& line, std::size_t n) {
  line = std::string_view(buffers_.text).substr(start_, n);
  start_ += n;
  return true;
}

bool TextReader::next_line(std::string_view& line, std::size_t limit) {
  line = std::string_view();
  if (limit == 0) return true;  // fgets with room for the NUL alone reads nothing, every time
  std::size_t scanned = 0;      // bytes from start_ on known to hold no LF
  for (;;) {
    const std::string_view rest = std::string_view(buffers_.text).substr(start_);
    // Only an LF among the first `limit` characters ends this line.
    const std::size_t lf = rest.substr(0, limit).find('\n', scanned);
    if (lf != std::string_view::npos) return take(line, lf + 1);
    if (rest.size() >= limit) return take(line, limit);
    scanned = rest.size();
    if (!fill()) return !rest.empty() && take(line, rest.size());
  }
}

bool TextReader::read_line(std::string& line, std::size_t limit) {
  std::string_view view;
  const bool got = next_line(view, limit);
  line.assign(view);
  return got;
}

std::string_view TextReader::untaken() const {
  return std::string_view(buffers_.block.data() + raw_at_, raw_end_ - raw_at_);
}

void TextReader::skip_untaken(std::size_t n) {
  if (n > raw_end_ - raw_at_) n = raw_end_ - raw_at_;
  raw_at_ += n;
}

bool TextReader::rewind() {
  if (::lseek(fd_, 0, SEEK_SET) != 0) return false;
  buffers_.text.clear();
  start_ = raw_at_ = raw_end_ = 0;
  ended_ = failed_ = false;
  return true;
}

}  // namespace dos
