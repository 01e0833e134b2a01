#include "newsdrop/unpack.h"

#include <archive.h>
#include <archive_entry.h>

namespace newsdrop {

UnpackedSource::UnpackedSource(ByteSource& packed) : packed_(packed), archive_(archive_read_new()) {}

UnpackedSource::~UnpackedSource() {
  if (archive_ != nullptr) archive_read_free(archive_);
}

// The library uses the block after this returns, so it lives in the object; a count of 0 tells it
// the packed data has ended.
long UnpackedSource::pull(struct archive*, void* self, const void** block) {
  auto* me = static_cast<UnpackedSource*>(self);
  long n = me->packed_.read(me->block_, sizeof me->block_);
  if (n < 0) {
    me->packed_failed_ = true;
    return -1;
  }
  *block = me->block_;
  return n;
}

bool UnpackedSource::open() {
  opened_ = true;
  if (archive_ == nullptr) {
    error_ = "out of memory";
    return false;
  }
  // A filter that would need an outside program says so (ARCHIVE_WARN);
  // that is refused like a missing one.
  if (archive_read_support_filter_compress(archive_) != ARCHIVE_OK ||
      archive_read_support_filter_bzip2(archive_) != ARCHIVE_OK ||
      archive_read_support_format_raw(archive_) != ARCHIVE_OK ||
      archive_read_support_format_empty(archive_) != ARCHIVE_OK) {
    error_ = "the compression library cannot unpack compress and bzip2 data itself";
    return false;
  }
  if (archive_read_open(archive_, this, nullptr, &UnpackedSource::pull, nullptr) != ARCHIVE_OK) return false;
  if (archive_filter_code(archive_, 0) == ARCHIVE_FILTER_NONE) {
    error_ = "not compress, gzip or bzip2 data";
    return false;
  }
  // The library undoes every layer that it recognises, one over the other
  // (the last filter is the data as read): one layer is all a batch has.
  if (archive_filter_count(archive_) > 2) {
    error_ = "compressed twice";
    return false;
  }
  struct archive_entry* entry = nullptr;
  int r = archive_read_next_header(archive_, &entry);
  if (r == ARCHIVE_EOF) {
    ended_ = true;
    return true;
  }
  return r == ARCHIVE_OK;
}

long UnpackedSource::read(char* data, std::size_t size) {
  if (failed_) return -1;
  if (!opened_ && !open()) {
    failed_ = true;
  } else if (!ended_) {
    la_ssize_t n = archive_read_data(archive_, data, size);
    if (n > 0) return static_cast<long>(n);
    if (n == 0) ended_ = true;
    if (n < 0) failed_ = true;
  }
  if (failed_) {
    // The source's own reason comes first, because the library knows only that its callback
    // failed.
    if (packed_failed_) {
      error_ = packed_.error();
    } else if (error_.empty()) {
      const char* why = archive_error_string(archive_);
      error_ = why != nullptr ? why : "damaged compressed data";
    }
    return -1;
  }
  return 0;
}

}  // namespace newsdrop
