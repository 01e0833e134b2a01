// The torn tail of a packet file: the rule over the input's bytes, and the
// healing open of the input written as a packet file, followed by appends.
//
// Checked on the rule: the run it reports starts at byte 0, is made of
// whole plausible packets and cannot be taken one packet further; the tail
// is called torn exactly when it is the plausible start of one more packet
// (at least 10 bytes, or any bytes behind a whole packet; every whole field
// plausible; shorter than announced);
// a scan that starts at a packet boundary of the run comes to the same
// end, reads nothing outside the file and only headers; the buffered walk
// and the walk over the bytes in memory give what the walk header by
// header gives; a healed file has no torn
// tail and splits into whole packets.
//
// Checked on the open: a torn tail is cut away and nothing else is
// touched, by the heal of a file as by the open to append; two packets
// appended through two opens that share what the run knows (the second
// looks only at what was added since, and the first at nothing the heal
// saw) land whole behind what was kept.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/fatal.h"
#include "common/packet.h"
#include "common/packet_file.h"
#include "common/packet_reader.h"
#include "common/torn_tail.h"
#include "fuzz/fuzz_support.h"
#include "platform/binary_file.h"

namespace {

constexpr std::size_t kThroughMainType = 10;

bool plausible_whole(const char* h) { return drell::plausible_header_start(h, drell::kHeaderSize); }

// The scan from `from`, through a reader that checks every read.
drell::TailScan scan_from(std::string_view file, std::uint64_t from, std::size_t& reads) {
  reads = 0;
  drell::TailScan r;
  const bool ok = drell::scan_tail(
      from, file.size(),
      [&](std::uint64_t offset, char* data, std::size_t n) {
        fuzz::check(
            offset >= from && n <= drell::kHeaderSize && n <= file.size() && offset <= file.size() - n,
            "a read outside the unchecked part of the file, or longer than a header");
        std::memcpy(data, file.data() + offset, n);
        ++reads;
        return true;
      },
      r);
  fuzz::check(ok, "a scan whose reads all succeed failed");
  return r;
}

void check_rule(std::string_view file) {
  for (std::size_t n = 1; n <= drell::kHeaderSize && n <= file.size(); ++n) {
    if (drell::plausible_header_start(file.data(), n)) {
      fuzz::check(drell::plausible_header_start(file.data(), n - 1),
                  "a plausible start whose beginning is not");
    }
  }

  const drell::TailScan r = drell::scan_tail(file);
  fuzz::check(r.whole_end <= file.size(), "the run ends past the file");

  // The run, walked header by header from byte 0.
  std::vector<std::uint64_t> starts;
  std::uint64_t at = 0;
  while (at < r.whole_end) {
    fuzz::check(r.whole_end - at >= drell::kHeaderSize, "the run ends inside a header");
    fuzz::check(plausible_whole(file.data() + at), "an implausible header inside the run");
    const drell::tambheader h = drell::decode_header(file.data() + at);
    starts.push_back(at);
    at += drell::kHeaderSize + h.length;
  }
  fuzz::check(at == r.whole_end, "the run does not end after its last packet");
  fuzz::check(r.last_header_at == (starts.empty() ? -1 : static_cast<std::int64_t>(starts.back())),
              "the last packet of the run misplaced");

  const std::size_t tail = file.size() - static_cast<std::size_t>(r.whole_end);
  const char* t = file.data() + r.whole_end;
  if (tail >= drell::kHeaderSize && plausible_whole(t)) {
    fuzz::check(drell::decode_header(t).length > tail - drell::kHeaderSize,
                "the run stops before a whole packet");
  }
  const bool torn = (tail >= kThroughMainType || (tail > 0 && r.whole_end > 0)) &&
                    drell::plausible_header_start(t, std::min(tail, drell::kHeaderSize)) &&
                    (tail < drell::kHeaderSize || drell::decode_header(t).length > tail - drell::kHeaderSize);
  fuzz::check(r.torn == torn, "a tail called torn that is not, or not called torn that is");

  // Scans that start at a boundary of the run, as a later open does, or
  // past the end of the file.
  std::vector<std::uint64_t> froms = {0, r.whole_end, file.size() + 7};
  if (!starts.empty()) froms.push_back(starts[starts.size() / 2]);
  for (std::uint64_t from : froms) {
    std::size_t reads = 0;
    const drell::TailScan s = scan_from(file, from, reads);
    const std::uint64_t start = std::min<std::uint64_t>(from, file.size());
    fuzz::check(s.whole_end == std::max(r.whole_end, start) && s.torn == (from <= r.whole_end && r.torn),
                "a scan from a packet boundary ends elsewhere");
    std::size_t headers = 0;
    for (std::uint64_t b : starts) headers += b >= from ? 1 : 0;
    fuzz::check(reads <= headers + 1, "a scan that reads more than the headers");
  }

  // The buffered walk comes to the same result from the same starts, for
  // windows around the input's own packet sizes, and reads nothing outside
  // the unchecked part of the file.
  for (std::size_t window : {std::size_t{24}, std::size_t{61}, std::size_t{500}, drell::kTailWindow}) {
    for (std::uint64_t from : froms) {
      drell::TailScan plain;
      std::size_t reads = 0;
      plain = scan_from(file, from, reads);
      drell::TailScan b;
      const bool ok = drell::scan_tail_buffered(
          from, file.size(),
          [&](std::uint64_t offset, char* data, std::size_t n) {
            fuzz::check(offset >= std::min<std::uint64_t>(from, file.size()) && n <= window &&
                            n <= file.size() && offset <= file.size() - n,
                        "a buffered read outside the unchecked part of the file, or past its window");
            std::memcpy(data, file.data() + offset, n);
            return true;
          },
          b, window);
      fuzz::check(ok && b.whole_end == plain.whole_end && b.torn == plain.torn &&
                      b.last_header_at == plain.last_header_at &&
                      (b.last_header_at < 0 || b.last_header == plain.last_header),
                  "the buffered walk differs from the walk header by header");
    }
  }

  // The walk over the bytes in memory, held from the page at or below the
  // start (pages of 1, 64 and 4096 bytes), comes to the same result.
  for (std::uint64_t page : {std::uint64_t{1}, std::uint64_t{64}, std::uint64_t{4096}}) {
    for (std::uint64_t from : froms) {
      std::size_t reads = 0;
      const drell::TailScan plain = scan_from(file, from, reads);
      const std::uint64_t at = std::min<std::uint64_t>(from, file.size()) / page * page;
      const std::string held(file.substr(static_cast<std::size_t>(at)));  // only these bytes are at hand
      drell::TailScan m, mixed;
      drell::scan_tail_mapped(held.data(), at, from, file.size(), m);
      fuzz::check(m.whole_end == plain.whole_end && m.torn == plain.torn &&
                      m.last_header_at == plain.last_header_at &&
                      (m.last_header_at < 0 || m.last_header == plain.last_header),
                  "the walk in memory differs from the walk header by header");
      // Headers after large packets read, the rest taken from memory.
      const bool ok = drell::scan_tail_mapped(
          held.data(), at, from, file.size(),
          [&](std::uint64_t offset, char* data, std::size_t n) {
            fuzz::check(offset >= std::min<std::uint64_t>(from, file.size()) && n <= drell::kHeaderSize &&
                            n <= file.size() && offset <= file.size() - n,
                        "a read of the mapped walk outside the unchecked part of the file, or past a header");
            std::memcpy(data, file.data() + offset, n);
            return true;
          },
          mixed);
      fuzz::check(ok && mixed.whole_end == plain.whole_end && mixed.torn == plain.torn &&
                      mixed.last_header_at == plain.last_header_at &&
                      (mixed.last_header_at < 0 || mixed.last_header == plain.last_header),
                  "the mapped walk differs from the walk header by header");
    }
  }

  // Healed, the file has no torn tail and is whole up to what follows it.
  if (r.torn) {
    const std::string_view healed = file.substr(0, r.whole_end);
    const drell::TailScan h = drell::scan_tail(healed);
    fuzz::check(!h.torn && h.whole_end == healed.size(), "a healed file still has a tail");
    const drell::PacketRun split = drell::split_packets(healed);
    fuzz::check(split.whole && split.packets.size() == starts.size(), "a healed file does not split whole");
  }
}

// One packet as a writer appends it.
struct NewPacket {
  drell::tambheader header;
  std::string texts;
  std::string body;
  std::string bytes() const {
    auto h = drell::encode_header(header);
    return std::string(h.data(), h.size()) + texts + body;
  }
};

NewPacket make_packet(std::uint16_t main_type, std::string_view subject) {
  NewPacket p;
  p.texts = drell::payload_texts(main_type, "GEN", subject, "ann@host", "Mon, 1 Jan 2001");
  p.body = "line one\r\nline two\r\n";
  p.header.tosys = 1;
  p.header.fromsys = 28;
  p.header.main_type = main_type;
  p.header.length = static_cast<std::uint32_t>(p.texts.size() + p.body.size());
  return p;
}

void append(const std::string& name, drell::PacketFileMemory& memory, const NewPacket& p) {
  std::unique_ptr<dos::AppendFile> file;
  try {
    file = drell::open_packet_file(fuzz::names(), name, memory);
  } catch (const drell::FatalError&) {
    fuzz::check(false, "the open of a readable packet file stopped");
  }
  fuzz::check(file != nullptr, "the packet file cannot be opened");
  auto body = dos::BinaryFile::anonymous(fuzz::names().calls());
  fuzz::check(body != nullptr && body->write(p.body) && body->rewind(), "no body file");
  const std::int64_t at = file->size();
  fuzz::check(drell::append_packet(*file, p.header, p.texts, *body, static_cast<std::int64_t>(p.body.size()),
                                   7, false),
              "a packet could not be appended");
  memory.appended(*file, at, p.header);
}

void check_open(std::string_view input) {
  const std::string& dir = fuzz::private_dir();
  ::setenv("TMPDIR", dir.c_str(), 1);
  const std::string name = dir + "P1.NET";
  fuzz::write_whole(name, input);
  const drell::TailScan r = drell::scan_tail(input);
  const std::string kept(r.torn ? input.substr(0, r.whole_end) : input);

  drell::PacketFileMemory memory;  // one run's knowledge, as in one program run
  // Half the inputs are healed first, as a news run heals its network
  // directory before it appends: the same bytes stay, and what the heal
  // learnt serves the appends.
  if (input.size() % 2 == 1) {
    bool opened = false;
    try {
      opened = drell::heal_packet_file(fuzz::names(), name, memory);
    } catch (const drell::FatalError&) {
      fuzz::check(false, "the heal of a readable packet file stopped");
    }
    fuzz::check(opened, "the packet file cannot be opened to be healed");
    fuzz::check(fuzz::read_back(name) == kept, "the heal changed more than a torn tail");
  }
  const NewPacket first = make_packet(drell::kPostNamed, "first");
  const NewPacket second = make_packet(drell::kMailByNumber, "second");
  append(name, memory, first);
  fuzz::check(fuzz::read_back(name) == kept + first.bytes(), "the open changed more than a torn tail");
  append(name, memory, second);
  const std::string now = fuzz::read_back(name);
  fuzz::check(now == kept + first.bytes() + second.bytes(),
              "the second packet did not land behind the first");
  const bool foreign = !r.torn && r.whole_end < input.size();
  if (!foreign) {
    const drell::TailScan after = drell::scan_tail(now);
    fuzz::check(!after.torn && after.whole_end == now.size(),
                "a file of whole packets has a tail after two appends");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::quiet_stdout();
  const std::string_view input = fuzz::as_text(data, size);
  check_rule(input);
  check_open(input);
  return 0;
}
