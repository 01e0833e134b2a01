#include "common/packet_file.h"

#include <vector>

namespace drell {

bool write_packet(dos::AppendFile& file, const tambheader& header, std::string_view texts,
                  dos::BinaryFile& body, std::int64_t body_size, std::size_t block) {
  auto bytes = encode_header(header);
  bool ok = file.write(std::string_view(bytes.data(), bytes.size())) && file.write(texts);
  std::vector<char> buf(block > 0 ? block : 1);
  std::int64_t left = body_size;
  while (ok && left > 0) {
    std::size_t want = left > static_cast<std::int64_t>(buf.size()) ? buf.size() : static_cast<std::size_t>(left);
    long got = body.read(buf.data(), want);
    ok = got == static_cast<long>(want) && file.write(std::string_view(buf.data(), want));
    left -= static_cast<std::int64_t>(want);
  }
  if (!ok) file.abandon();
  return ok;
}

bool append_packet(dos::AppendFile& file, const tambheader& header, std::string_view texts,
                   dos::BinaryFile& body, std::int64_t body_size, std::size_t block, bool durable) {
  return write_packet(file, header, texts, body, body_size, block) && file.commit(durable);
}

}  // namespace drell
