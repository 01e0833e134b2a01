#include "platform/text_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/dos_name.h"
#include "platform/internal/fd_io.h"

namespace dos {
namespace {
constexpr char kCr = '\r';
constexpr char kCtrlZ = '\x1a';
constexpr std::size_t kPiece = 4 * 1024;  // translated at a time
}  // namespace

std::unique_ptr<TextReader> TextReader::open(std::string_view name) { return open_into(name, nullptr); }

std::unique_ptr<TextReader> TextReader::open(std::string_view name, Storage& storage) {
  return open_into(name, &storage);
}

std::unique_ptr<TextReader> TextReader::open_into(std::string_view name, Storage* storage) {
  std::string host;
  int fd =
      on_resolved(name, host, [](const std::string& h) { return ::open(h.c_str(), O_RDONLY | O_CLOEXEC); });
  if (fd < 0) return nullptr;
  std::unique_ptr<TextReader> reader(new TextReader(fd, true, storage));
  // The first read tells a directory (which cannot be opened) without a
  // call of its own.  Its bytes are left as read, for untaken().
  if (!reader->read_block() && reader->failed_ && errno == EISDIR) return nullptr;
  return reader;
}

std::unique_ptr<TextReader> TextReader::standard_input() {
  return std::unique_ptr<TextReader>(new TextReader(STDIN_FILENO, false));
}

TextReader::TextReader(int fd, bool owned, Storage* storage)
    : fd_(fd), owned_(owned), buffer_(storage != nullptr ? storage->text : own_.text) {
  buffer_.clear();
  Storage& buffers = storage != nullptr ? *storage : own_;
  if (!buffers.block) buffers.block.reset(new char[kChunk]);
  raw_ = buffers.block.get();
}

TextReader::~TextReader() {
  if (owned_) ::close(fd_);
}

namespace {

// Appends the bytes of [p, p + n) to `out`, every CR dropped.
void append_without_cr(std::string& out, const char* p, std::size_t n) {
  // Most text (a news batch) holds no CR at all: it is copied whole.
  if (std::memchr(p, kCr, n) == nullptr) {
    out.append(p, n);
    return;
  }
  const std::size_t kept = out.size();
  out.resize(kept + n);
  char* o = out.data() + kept;
#if defined(__SSE2__)
  // Sixteen bytes at a time, up to the next CR: the whole block is stored,
  // and the output moves on by the bytes before the CR only, so the rest is
  // written over by the next store.  The output never runs ahead of the
  // input, so every store lies within what was reserved.
  const __m128i cr = _mm_set1_epi8(kCr);
  while (n >= 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, cr)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), block);
    if (mask == 0) {
      o += 16;
      p += 16;
      n -= 16;
      continue;
    }
    const std::size_t k = static_cast<std::size_t>(std::countr_zero(mask));
    o += k;
    p += k + 1;
    n -= k + 1;
  }
#endif
  for (; n > 0; ++p, --n) {
    *o = *p;
    o += *p != kCr;
  }
  out.resize(static_cast<std::size_t>(o - out.data()));
}

}  // namespace

// Reads the next block of raw bytes, once the last one is used up.
bool TextReader::read_block() {
  if (raw_at_ == raw_end_) {
    if (ended_) return false;
    ssize_t n;
    do {
      n = ::read(fd_, raw_, kChunk);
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
    raw_at_ = 0;
    raw_end_ = static_cast<std::size_t>(n);
  }
  return true;
}

bool TextReader::fill() {
  if (!read_block()) return false;
  if (start_ > 0) {
    buffer_.erase(0, start_);
    start_ = 0;
  }
  // The bytes read are translated a piece at a time, as lines are asked
  // for: a reader that stops early (a map lookup that found its entry)
  // leaves the rest untouched.
  std::size_t piece = raw_end_ - raw_at_ < kPiece ? raw_end_ - raw_at_ : kPiece;
  // A Ctrl-Z ends the stream.
  if (const void* z = std::memchr(raw_ + raw_at_, kCtrlZ, piece)) {
    piece = static_cast<std::size_t>(static_cast<const char*>(z) - (raw_ + raw_at_));
    raw_end_ = raw_at_ + piece;
    ended_ = true;
  }
  append_without_cr(buffer_, raw_ + raw_at_, piece);
  raw_at_ += piece;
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
    const char* at = buffer_.data() + start_;
    const std::size_t avail = buffer_.size() - start_;
    // Only an LF among the first `limit` characters ends this line.
    const std::size_t window = avail < limit ? avail : limit;
    if (scanned < window) {
      if (const void* lf = std::memchr(at + scanned, '\n', window - scanned)) {
        const std::size_t take = static_cast<std::size_t>(static_cast<const char*>(lf) - at) + 1;
        line = std::string_view(at, take);
        start_ += take;
        return true;
      }
    }
    if (avail >= limit) {
      line = std::string_view(at, limit);
      start_ += limit;
      return true;
    }
    scanned = avail;
    if (!fill()) {
      if (buffer_.size() == start_) return false;
      line = std::string_view(buffer_.data() + start_, buffer_.size() - start_);
      start_ = buffer_.size();
      return true;
    }
  }
}

std::string_view TextReader::untaken() const { return std::string_view(raw_ + raw_at_, raw_end_ - raw_at_); }

void TextReader::skip_untaken(std::size_t n) {
  if (n > raw_end_ - raw_at_) n = raw_end_ - raw_at_;
  raw_at_ += n;
}

bool TextReader::rewind() {
  if (::lseek(fd_, 0, SEEK_SET) != 0) return false;
  buffer_.clear();
  start_ = 0;
  raw_at_ = raw_end_ = 0;
  ended_ = false;
  failed_ = false;
  return true;
}

}  // namespace dos
