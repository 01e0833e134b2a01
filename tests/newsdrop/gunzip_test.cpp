// gzip members with every optional header field, and headers that are
// damaged, unpacked in memory in blocks of every size.
#include "newsdrop/gunzip.h"

#include <gtest/gtest.h>

#include "tests/newsdrop/memory_source.h"

namespace {

using newsdrop_test::MemorySource;

// Builds gzip members by hand, so that each header flag can be set or damaged by itself, and
// checks what GunzipSource makes of them. member() joins a header, raw deflate data and a trailer
// of CRC and length. unpacked() reads the result back through a MemorySource and turns a failure
// into a string, so good and bad input are compared alike. The block size decides where the input
// is split between reads.
std::string le32(std::uint32_t v) {
  std::string s;
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
  return s;
}

// Raw deflate data of `text`.
std::string deflated(const std::string& text) {
  z_stream z{};
  // Negative window bits leave out the zlib header and trailer, since member() supplies gzip's
  // own.
  deflateInit2(&z, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&z, text.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

std::uint32_t crc_of(const std::string& s) {
  return static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(s.data()), static_cast<uInt>(s.size())));
}

// A member with the header fields that `flags` asks for.
std::string member(const std::string& text, int flags, bool good_header_crc = true) {
  // The explicit lengths keep the NUL bytes, at which a plain literal would end. The fixed header
  // is 10 bytes: 3 + 1 + 6.
  std::string h = std::string("\x1f\x8b\x08", 3) + static_cast<char>(flags) + std::string("\1\2\3\4\0\3", 6);
  if ((flags & 4) != 0) h += std::string("\5\0extra", 7);
  if ((flags & 8) != 0) h += std::string("batch.txt\0", 10);
  if ((flags & 16) != 0) h += std::string("a comment\0", 10);
  if ((flags & 2) != 0) {
    // The header CRC is the low half of the CRC-32 over every header byte before it, so this field
    // must be added last.
    const std::uint32_t c = crc_of(h) ^ (good_header_crc ? 0 : 1);
    h += static_cast<char>(c & 0xff);
    h += static_cast<char>((c >> 8) & 0xff);
  }
  return h + deflated(text) + le32(crc_of(text)) + le32(static_cast<std::uint32_t>(text.size()));
}

// What `data` unpacks to, or "error: " and the reason.
std::string unpacked(const std::string& data, std::size_t block) {
  MemorySource in(data, block);
  newsdrop::GunzipSource gz(in);
  std::string out;
  char buf[1000];
  for (;;) {
    long n = gz.read(buf, sizeof buf);
    if (n < 0) return "error: " + gz.error();
    if (n == 0) return out;
    out.append(buf, static_cast<std::size_t>(n));
  }
}

TEST(Gunzip, EveryHeaderFieldIsPassedOver) {
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "line " + std::to_string(i * 7919 % 1000) + "\n";
  for (int flags : {0, 1, 2, 4, 8, 16, 31}) {
    for (std::size_t block : {std::size_t{1}, std::size_t{7}, std::size_t{4096}, std::size_t{1} << 20}) {
      SCOPED_TRACE(testing::Message() << "flags " << flags << ", blocks of " << block);
      EXPECT_TRUE(unpacked(member(text, flags), block) == text);
      // The empty member in the middle must not end the reading: a read of 0 bytes would make
      // unpacked() return the first text alone.
      EXPECT_TRUE(unpacked(member(text, flags) + member("", flags) + member(text, flags), block) ==
                  text + text);
    }
  }
}

TEST(Gunzip, ADamagedHeaderIsRefused) {
  const std::string text = "#! rnews 3\n\nx\n";
  std::string method = member(text, 0);
  method[2] = 9;
  // The cut at 15 falls inside the file name, five bytes past the fixed header; the cut at 4 comes
  // right after the flags.
  const std::pair<std::string, std::string> cases[] = {
      {member(text, 2, false), "error: damaged gzip header in member 1"},
      {member(text, 0) + member(text, 2, false), "error: damaged gzip header in member 2"},
      {member(text, 32), "error: damaged gzip header in member 1"},
      {method, "error: gzip member 1 is packed by an unknown method"},
      {member(text, 8).substr(0, 15), "error: truncated gzip input"},
      {member(text, 0).substr(0, 4), "error: truncated gzip input"},
  };
  for (const auto& [data, result] : cases) {
    for (std::size_t block : {std::size_t{1}, std::size_t{4096}}) EXPECT_EQ(unpacked(data, block), result);
  }
}

}  // namespace
