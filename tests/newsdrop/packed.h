// Compressed data for the drop program's tests, made with the same library
// that the program unpacks it with.
#pragma once

#include <archive.h>
#include <archive_entry.h>

#include <stdexcept>
#include <string>

namespace newsdrop_test {

enum class Packing { kCompress, kGzip, kBzip2 };

// The raw format puts no archive structure around the single entry, so the result is the bare
// compressed stream of `data`. A failure in setting up or in compressing throws
// std::runtime_error.
inline std::string packed(const std::string& data, Packing how) {
  struct archive* a = archive_write_new();
  int r = how == Packing::kCompress ? archive_write_add_filter_compress(a)
          : how == Packing::kGzip   ? archive_write_add_filter_gzip(a)
                                    : archive_write_add_filter_bzip2(a);
  // A block size of 0 turns off blocking, so the stream is not padded out to a block boundary.
  if (r != ARCHIVE_OK || archive_write_set_format_raw(a) != ARCHIVE_OK ||
      archive_write_set_bytes_per_block(a, 0) != ARCHIVE_OK) {
    archive_write_free(a);
    throw std::runtime_error("cannot set up compression");
  }
  std::string out;
  auto put = [](struct archive*, void* to, const void* data, size_t size) -> la_ssize_t {
    static_cast<std::string*>(to)->append(static_cast<const char*>(data), size);
    return static_cast<la_ssize_t>(size);
  };
  archive_write_open(a, &out, nullptr, put, nullptr);
  struct archive_entry* e = archive_entry_new();
  archive_entry_set_pathname(e, "batch");
  archive_entry_set_filetype(e, AE_IFREG);
  archive_entry_set_size(e, static_cast<la_int64_t>(data.size()));
  // Empty data skips the write; the header and the close still run, so the result is then the
  // compressed form of nothing.
  bool ok = archive_write_header(a, e) == ARCHIVE_OK &&
            (data.empty() ||
             archive_write_data(a, data.data(), data.size()) == static_cast<la_ssize_t>(data.size()));
  archive_entry_free(e);
  // The filter writes its last bytes at the close, so `out` is complete from here on. The close
  // stands before `&& ok` so that it runs even after a failed write.
  ok = archive_write_close(a) == ARCHIVE_OK && ok;
  archive_write_free(a);
  if (!ok) throw std::runtime_error("cannot compress");
  return out;
}

}  // namespace newsdrop_test
