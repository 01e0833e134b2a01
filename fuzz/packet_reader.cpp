// Packet files split into their packets, and packets built and split again.
//
// Checked on the input as a packet file: the packets lie one after the
// other from byte 0, none reaches past the end of the file, and what is
// left after the last is shorter than a header or than the packet its
// header announces; each header encodes back to its 24 bytes, and each
// payload that splits builds back to its bytes.
//
// Checked on a packet built from the input (header fields, then texts cut
// at the byte 0xFF): split_packets gives back exactly that one packet.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "common/packet.h"
#include "common/packet_reader.h"
#include "fuzz/fuzz_support.h"

namespace {

void check_split(std::string_view file) {
  drell::PacketRun run = drell::split_packets(file);
  std::size_t at = 0;
  for (const drell::DecodedPacket& p : run.packets) {
    fuzz::check(p.offset == at, "a packet that does not start where the one before ends");
    fuzz::check(
        file.size() - at >= drell::kHeaderSize && p.header.length <= file.size() - at - drell::kHeaderSize,
        "a packet that reaches past the end of the file");
    auto bytes = drell::encode_header(p.header);
    fuzz::check(std::memcmp(bytes.data(), file.data() + at, drell::kHeaderSize) == 0,
                "a header that does not encode back to its bytes");
    std::string_view payload = file.substr(at + drell::kHeaderSize, p.header.length);
    if (p.well_formed) {
      std::string rebuilt =
          drell::payload_texts(p.header.main_type, p.addressing, p.subject, p.sender, p.date) + p.body;
      fuzz::check(rebuilt == payload, "a payload that does not build back to its bytes");
    } else {
      fuzz::check(p.body.empty(), "a payload that does not split has a body");
    }
    at += drell::kHeaderSize + p.header.length;
  }
  fuzz::check(run.trailing == file.size() - at, "trailing bytes miscounted");
  fuzz::check(run.whole == (run.trailing == 0), "whole and trailing disagree");
  if (run.trailing >= drell::kHeaderSize) {
    drell::tambheader next = drell::decode_header(file.data() + at);
    fuzz::check(next.length > run.trailing - drell::kHeaderSize, "a whole packet left in the trailing bytes");
  }
}

// A text from the input, as a writer would take it: no NUL, CR or LF.
std::string clean(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c != '\0' && c != '\r' && c != '\n') out.push_back(c);
  return out;
}

void check_round_trip(std::string_view input) {
  if (input.size() < drell::kHeaderSize) return;
  drell::tambheader h = drell::decode_header(input.data());
  fuzz::check(drell::decode_header(drell::encode_header(h).data()) == h, "decode(encode(header)) differs");
  std::string_view parts[5];
  std::string_view rest = input.substr(drell::kHeaderSize);
  for (int i = 0; i < 4; ++i) {
    std::string_view::size_type cut = rest.find('\xff');
    parts[i] = rest.substr(0, cut);
    rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
  }
  parts[4] = rest;
  const std::string addressing = clean(parts[0]), subject = clean(parts[1]), sender = clean(parts[2]),
                    date = clean(parts[3]);
  std::string body(parts[4]);
  for (char& c : body)
    if (c == '\0') c = ' ';
  const std::string texts = drell::payload_texts(h.main_type, addressing, subject, sender, date);
  h.length = static_cast<std::uint32_t>(texts.size() + body.size());
  auto header = drell::encode_header(h);
  const std::string file = std::string(header.data(), header.size()) + texts + body;

  drell::PacketRun run = drell::split_packets(file);
  fuzz::check(run.whole && run.packets.size() == 1, "a built packet does not split as one whole packet");
  const drell::DecodedPacket& p = run.packets[0];
  fuzz::check(p.header == h && p.well_formed, "a built packet's header or layout changed");
  if (drell::has_addressing_text(h.main_type))
    fuzz::check(p.addressing == addressing, "addressing text changed");
  fuzz::check(p.subject == subject && p.sender == sender && p.date == date && p.body == body,
              "a built packet's texts changed");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input = fuzz::as_text(data, size);
  check_split(input);
  check_round_trip(input);
  return 0;
}
