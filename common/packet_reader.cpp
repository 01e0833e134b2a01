/*
 * Walks a packet file from header to header and cuts each payload into its texts and body. A
 * payload that does not split still yields a packet, marked as not well formed; a header that
 * claims more bytes than remain ends the walk.
 */
#include "common/packet_reader.h"

namespace drell {
namespace {

// Takes the text up to `terminator` off the front of `rest`.
bool take(std::string_view& rest, std::string_view terminator, std::string& out) {
  std::string_view::size_type end = rest.find(terminator);
  if (end == std::string_view::npos) return false;
  out.assign(rest.substr(0, end));
  rest.remove_prefix(end + terminator.size());
  return true;
}

}  // namespace

void split_payload(std::string_view payload, DecodedPacket& p) {
  std::string_view rest = payload;
  bool ok = true;
  // The length is given because a view made from the bare literal would be empty.
  if (has_addressing_text(p.header.main_type)) ok = take(rest, std::string_view("\0", 1), p.addressing);
  ok = ok && take(rest, std::string_view("\0", 1), p.subject);
  ok = ok && take(rest, "\r\n", p.sender);
  ok = ok && take(rest, "\r\n", p.date);
  p.body.assign(ok ? rest : std::string_view());
  p.well_formed = ok;
}

PacketRun split_packets(std::string_view file) {
  PacketRun run;
  std::size_t at = 0;
  while (file.size() - at >= kHeaderSize) {
    tambheader h = decode_header(file.data() + at);
    // Compared by subtraction, as adding a huge length to `at` could wrap round where size_t has
    // 32 bits.
    if (h.length > file.size() - at - kHeaderSize) break;
    DecodedPacket p;
    p.header = h;
    p.offset = at;
    split_payload(file.substr(at + kHeaderSize, h.length), p);
    run.packets.push_back(std::move(p));
    at += kHeaderSize + h.length;
  }
  run.trailing = file.size() - at;
  run.whole = run.trailing == 0;
  return run;
}

}  // namespace drell
