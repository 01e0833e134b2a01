// A whole news import run over one data file: the input is written as the
// only batch in the spool of a small private BBS, and tolvan's run posts it.
//
// Checked on what the run leaves: every packet file is a run of whole
// packets; every packet is a post as this BBS maps it (subtype 12, or the
// named subtype GEN), from node 28 to node 1, with its texts free of NUL,
// CR and LF and within 79 characters, and a body of CR LF lines without a
// NUL of at most 32000 bytes; no more packets than the batch has articles
// times 50 newsgroups; the data file is deleted unless it holds bytes but
// no "#! rnews" line and gave no packet.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/fatal.h"
#include "common/packet_reader.h"
#include "common/text.h"
#include "fuzz/fuzz_support.h"
#include "platform/text_reader.h"
#include "tolvan/article.h"
#include "tolvan/batch_parse.h"
#include "tolvan/driver.h"

namespace {

struct Bbs {
  std::string dir, net, spool, tmp;
};

const Bbs& the_bbs() {
  static const Bbs b = [] {
    Bbs s;
    s.dir = fuzz::private_dir();
    s.net = s.dir + "net/";
    s.spool = s.dir + "spool/";
    s.tmp = s.dir + "tmp/";
    for (const std::string* d : {&s.net, &s.spool, &s.tmp}) {
      fuzz::check(::mkdir(d->c_str(), 0700) == 0, "cannot make the BBS's directories");
    }
    fuzz::write_whole(s.dir + "TAMB.INI",
                      "[DRELL]\r\nLOGFILE N\r\nGATEWAY news.example " + s.net + " " + s.spool + " 1 28\r\n");
    fuzz::write_whole(s.dir + "NEWS.LST", "12 misc.test\r\nGEN comp.lang\r\nNONE alt\r\n");
    return s;
  }();
  return b;
}

void check_text(const std::string& text) {
  fuzz::check(text.size() <= drell::kTextWidth && fuzz::one_line_text(text),
              "a packet text holds NUL, CR or LF, or is too long");
}

void check_body(const std::string& body) {
  fuzz::check(body.size() <= static_cast<std::size_t>(drell::kMaxBody), "a body over the limit was posted");
  fuzz::check(fuzz::free_of(body, std::string_view("\0", 1)), "a body holds a NUL");
  for (std::size_t i = 0; i < body.size(); ++i) {
    if (body[i] == '\r')
      fuzz::check(i + 1 < body.size() && body[i + 1] == '\n', "a CR in a body not before a LF");
    if (body[i] == '\n') fuzz::check(i > 0 && body[i - 1] == '\r', "a LF in a body not after a CR");
  }
}

// Checks the packets of one file; returns their number.
std::size_t check_packet_file(const std::string& bytes) {
  const drell::PacketRun run = drell::split_packets(bytes);
  fuzz::check(run.whole, "a packet file that is not a run of whole packets");
  for (const drell::DecodedPacket& p : run.packets) {
    const drell::tambheader& h = p.header;
    fuzz::check(p.well_formed, "a packet whose payload does not split");
    fuzz::check(h.tosys == 1 && h.fromsys == 28 && h.touser == 0 && h.fromuser == 0 && h.list_len == 0 &&
                    h.method == 0,
                "a post with the wrong nodes or fields");
    fuzz::check((h.main_type == drell::kPostNumbered && h.minor_type == 12) ||
                    (h.main_type == drell::kPostNamed && h.minor_type == 0 && p.addressing == "GEN"),
                "a post to a subtype the map does not give");
    check_text(p.subject);
    check_text(p.sender);
    check_text(p.date);
    check_body(p.body);
  }
  return run.packets.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::quiet_stdout();
  const Bbs& b = the_bbs();
  const std::string batch = b.spool + "D0001.DAT";
  fuzz::write_whole(batch, fuzz::as_text(data, size));
  long articles = 0;
  {
    auto in = dos::TextReader::open(fuzz::names(), batch);
    fuzz::check(in != nullptr, "the batch cannot be opened");
    articles = tolvan::count_articles(*in);
  }

  try {
    dos::SystemFileCalls calls;
    dos::NameResolver names(calls, true);
    tolvan::RunState st(names);
    st.tmp_env = b.tmp;
    tolvan::run(st, b.dir + "tolvan");
  } catch (const drell::FatalError& e) {
    fuzz::check(false, ("the run stopped: " + e.message).c_str());
  }

  std::size_t packets = 0;
  for (const std::string& name : fuzz::entries(b.net)) {
    packets += check_packet_file(fuzz::read_back(b.net + name));
    ::unlink((b.net + name).c_str());
  }
  fuzz::check(packets <= static_cast<std::size_t>(articles + 1) * tolvan::kMaxGroups,
              "more packets than articles allow");
  const bool kept = ::access(batch.c_str(), F_OK) == 0;
  fuzz::check(kept == (articles == 0 && packets == 0 && size > 0),
              "a data file kept or deleted against the rule");
  ::unlink(batch.c_str());
  fuzz::check(fuzz::entries(b.tmp).empty() || articles > 0, "article files left behind");
  for (const std::string& name : fuzz::entries(b.tmp)) ::unlink((b.tmp + name).c_str());
  return 0;
}
