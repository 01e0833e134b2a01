// One mail message taken in and delivered as the mail importer does it,
// into the P28.NET of a small private BBS with a gateway and an alias.
//
// Checked on what the delivery leaves: P28.NET is a run of whole packets,
// one per recipient; each is mail to a user number (main type 2, a user
// other than 0) or to a name (main type 7, the name free of NUL, CR and
// LF), from node 28, and carries the message's own subject, sender and
// date and exactly the spooled body.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/fatal.h"
#include "common/gateway_config.h"
#include "common/packet.h"
#include "common/packet_reader.h"
#include "fuzz/fuzz_support.h"
#include "platform/binary_file.h"
#include "platform/text_reader.h"
#include "sarvel/delivery.h"
#include "sarvel/intake.h"

namespace {

struct Bbs {
  std::string dir, net;
};

const Bbs& the_bbs() {
  static const Bbs b = [] {
    Bbs s;
    s.dir = fuzz::private_dir();
    s.net = s.dir + "net/";
    fuzz::check(::mkdir(s.net.c_str(), 0700) == 0, "cannot make the network directory");
    ::setenv("TMPDIR", s.dir.c_str(), 1);
    fuzz::write_whole(s.dir + "TAMB.INI",
                      "[DRELL]\r\nLOGFILE N\r\nGATEWAY bbs.example " + s.net + " " + s.dir + " 1 28\r\n");
    fuzz::write_whole(s.dir + "ALIASES", "sysop john.smith@bbs.example\r\nweb 7-3@bbs.example\r\n");
    return s;
  }();
  return b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::quiet_stdout();
  const Bbs& b = the_bbs();
  const std::string name = b.dir + "MESSAGE";
  fuzz::write_whole(name, fuzz::as_text(data, size));
  auto in = dos::TextReader::open(fuzz::names(), name);
  fuzz::check(in != nullptr, "the message cannot be opened");

  sarvel::DeliveryState st(fuzz::names());
  st.path = b.dir;
  sarvel::Message msg;
  sarvel::read_header(*in, msg);
  auto tmp = dos::BinaryFile::anonymous(fuzz::names().calls());
  fuzz::check(tmp != nullptr, "no spool file");
  std::int64_t spooled = 0;
  fuzz::check(sarvel::spool_body(*in, *tmp, spooled) == sarvel::SpoolResult::kOk,
              "the spool of a regular file failed");
  if (spooled > drell::kMaxBody) return 0;  // dropped whole: nothing to deliver
  msg.tmpsize = static_cast<std::uint16_t>(spooled);
  std::string body(static_cast<std::size_t>(spooled), '\0');
  fuzz::check(tmp->rewind() && tmp->read(body.data(), body.size()) == static_cast<long>(body.size()),
              "the spool cannot be read back");

  try {
    drell::read_ini(fuzz::names(), st.path, st.logging);
    sarvel::deliver_all(st, msg, *tmp);
  } catch (const drell::FatalError& e) {
    fuzz::check(false, ("the delivery stopped: " + e.message).c_str());
  }

  const std::string packet_file = b.net + "P28.NET";
  const std::string bytes = fuzz::read_back(packet_file);
  ::unlink(packet_file.c_str());
  const drell::PacketRun run = drell::split_packets(bytes);
  fuzz::check(run.whole, "P28.NET is not a run of whole packets");
  fuzz::check(run.packets.size() == msg.toname.size(), "not one packet per recipient");
  for (const drell::DecodedPacket& p : run.packets) {
    const drell::tambheader& h = p.header;
    fuzz::check(p.well_formed, "a packet whose payload does not split");
    fuzz::check((h.main_type == drell::kMailByNumber && h.touser != 0) ||
                    (h.main_type == drell::kMailByName && h.touser == 0 && fuzz::one_line_text(p.addressing)),
                "mail neither to a user number nor to a plain name");
    fuzz::check(h.fromsys == 28 && h.fromuser == 0 && h.minor_type == 0 && h.list_len == 0 && h.method == 0,
                "mail with the wrong fields");
    fuzz::check(p.subject == msg.subject && p.sender == msg.fromname && p.date == msg.msgdate,
                "mail whose texts are not the message's");
    fuzz::check(p.body == body, "mail whose body is not the spooled body");
  }
  return 0;
}
