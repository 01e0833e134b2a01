#include "tolvan/article_post.h"

#include <algorithm>
#include <vector>

#include "common/byte_area.h"
#include "common/fatal.h"
#include "common/format.h"
#include "common/packet.h"
#include "common/packet_file.h"
#include "common/text.h"
#include "platform/append_file.h"
#include "platform/ascii.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "tolvan/newsgroup_map.h"
#include "tolvan/posting_line.h"

namespace tolvan {
namespace {

// The packet file's name as "%sP%d.NET" builds it.  A run posts packet
// after packet to one file, whose name is then built once: it is built
// again only for another directory or number.
class PacketFileName {
 public:
  const std::string& of(const drell::gateway_rec& gateway, std::int16_t pkt_num) {
    if (number_ != pkt_num || netdir_ != gateway.netdir) {
      netdir_ = gateway.netdir;
      number_ = pkt_num;
      name_.clear();
      drell::append_c_text(name_, gateway.netdir);
      name_.push_back('P');
      drell::append_decimal(name_, pkt_num);
      name_.append(".NET");
    }
    return name_;
  }
  // The name last built.
  const std::string& last() const { return name_; }

 private:
  std::string name_, netdir_;
  int number_ = -1;  // none: nothing built yet
};

// The gateway's node numbers as atol16 reads them from its texts, read
// again only when the texts differ from the last article's: a run posts
// every article of a gateway with the same ones.
class GatewayNodes {
 public:
  void of(const drell::gateway_rec& gateway, drell::tambheader& header) {
    if (!known_ || tambnode_ != gateway.tambnode || uucpnode_ != gateway.uucpnode) {
      tambnode_ = gateway.tambnode;
      uucpnode_ = gateway.uucpnode;
      tosys_ = drell::atol16(tambnode_);
      fromsys_ = drell::atol16(uucpnode_);
      known_ = true;
    }
    header.tosys = tosys_;
    header.fromsys = fromsys_;
  }

 private:
  bool known_ = false;
  std::string tambnode_, uucpnode_;
  std::uint16_t tosys_ = 0, fromsys_ = 0;
};

// Prints "Posting to subtype %s (%s)\n" (or with %u for a numbered
// subtype) for one packet.
template <typename Subtype>
void print_posting(drell::ByteArea& line, Subtype subtype, const std::string& group) {
  dos::print(posting_line(line, subtype, group));
}

// The message names LOCAL.NET whatever the packet file's number: these are
// the words that sysops and their scripts look for.
[[noreturn]] void cannot_open(const drell::gateway_rec& gateway) {
  drell::fail(drell::format("Could not open LOCAL.NET in directory %s Exiting\n", gateway.netdir.c_str()));
}

// Opens the current packet file, moving on to the next number while the
// file is full.  The size is measured under the file's lock, so the test
// holds against concurrent writers, and after a torn tail was cut away.
// Every packet file is opened into `local`, one AppendFile that a run
// opens again for every packet.
dos::AppendFile& open_current_packet_file(const drell::gateway_rec& gateway, std::int16_t& pkt_num,
                                          PacketFileName& name, drell::PacketFileMemory& packet_files,
                                          std::unique_ptr<dos::AppendFile>& local) {
  for (;;) {
    if (!drell::open_packet_file_into(local, name.of(gateway, pkt_num), packet_files)) cannot_open(gateway);
    if (local->size() <= kPacketFileFull) return *local;
    // Full: the run moves on and never comes back to it, so what it knew
    // of the file goes, and the run's memory stays flat however many files
    // it fills.
    packet_files.forget(*local);
    local->commit(false);  // nothing was written: only closes the file
    pkt_num = static_cast<std::int16_t>(pkt_num + 1);
  }
}

}  // namespace

void post_article(const std::string& path, dos::BinaryFile& tmp, const ArticleHeader& article,
                  const drell::gateway_rec& gateway, std::int16_t& pkt_num, FlushList& touched,
                  drell::PacketFileMemory& packet_files, MapMemo& map_memo, std::int64_t staged) {
  // What a run keeps from packet to packet, so that its room is made once
  // in a run: the texts built for every packet, the gateway's node
  // numbers and the packet file's name.  `packet` holds the packet's
  // header, its payload texts and its body in one piece, built in place
  // and handed to the file as it is.
  struct Kept {
    GatewayNodes nodes;
    drell::ByteArea line, packet;
    std::string subtype_alpha;
    PacketFileName file_name;
    std::unique_ptr<dos::AppendFile> local;  // closed between packets
  };
  static Kept kept;
  drell::ByteArea& line = kept.line;
  drell::ByteArea& packet = kept.packet;
  std::string& subtype_alpha = kept.subtype_alpha;
  PacketFileName& file_name = kept.file_name;

  drell::tambheader pktheader;
  kept.nodes.of(gateway, pktheader);
  pktheader.touser = 0;
  pktheader.fromuser = 0;
  pktheader.list_len = 0;
  pktheader.daten = static_cast<std::uint32_t>(dos::now());
  pktheader.method = 0;

  for (const std::string& group : article.newsgroups) {
    subtype_alpha.clear();
    pktheader.minor_type = drell::atol16(find_subtype(path, group, map_memo));
    if (pktheader.minor_type != 0) {
      pktheader.main_type = drell::kPostNumbered;
      print_posting(line, pktheader.minor_type, group);
    } else {
      pktheader.main_type = drell::kPostNamed;
      // The map is looked up a second time for the subtype's text, not taken
      // from the first answer: every lookup reads the map afresh and prints
      // its own complaint, so a newsgroup whose lookup fails is reported
      // twice, as sysops know it.  Keep both calls.
      const std::string subtype = find_subtype(path, group, map_memo);
      subtype_alpha.assign(subtype, 0, kSubtypeWidth);
      if (ascii::istarts_with(subtype_alpha, "NONE")) continue;  // also NONEWS, none, ...
      print_posting(line, std::string_view(subtype_alpha), group);
    }

    dos::AppendFile& file = open_current_packet_file(gateway, pkt_num, file_name, packet_files, kept.local);
    // Whatever stops the run before the packet is committed leaves nothing
    // of it in the file (as the file's destructor would).
    struct CutBackUnlessDone {
      dos::AppendFile& file;
      ~CutBackUnlessDone() {
        if (file.is_open()) file.abandon();
      }
    } guard{file};
    dos::AppendFile* const local = &file;
    const std::string& name = file_name.last();
    const std::int64_t at = local->size();

    // The body is read afresh from the start of the staged file for every
    // newsgroup, in one read when it fits the buffer, straight after the
    // header and texts, so that the whole packet lies in one piece.  A body
    // that cannot be read leaves nothing of the packet.
    const std::size_t texts_size = drell::payload_texts_size(
        pktheader.main_type, subtype_alpha, article.subject, article.fromname, article.datestr);
    const std::size_t head_size = drell::kHeaderSize + texts_size;
    char* const head_bytes = packet.room(head_size + kCopyBlock);
    drell::put_payload_texts(head_bytes + drell::kHeaderSize, pktheader.main_type, subtype_alpha,
                             article.subject, article.fromname, article.datestr);
    const std::string_view texts(head_bytes + drell::kHeaderSize, texts_size);
    char* const body_bytes = head_bytes + head_size;
    // A staged body of known size is asked for by its size (at least one
    // byte, so that an empty one is read too): the positioned read keeps
    // reading until it has all it asked for or meets the end, so asking for
    // the whole buffer would take a second read, to find the end, for every
    // packet.
    const std::size_t want = staged >= 0 && static_cast<std::uint64_t>(staged) < kCopyBlock
                                 ? std::max<std::size_t>(static_cast<std::size_t>(staged), 1)
                                 : kCopyBlock;
    const long got = at >= 0 ? tmp.read_at(0, body_bytes, want) : -1;
    bool ok = false;
    if (got >= 0 && static_cast<std::size_t>(got) <= want && static_cast<std::size_t>(got) < kCopyBlock) {
      pktheader.length = static_cast<std::uint32_t>(texts_size + static_cast<std::size_t>(got));
      drell::encode_header_into(head_bytes, pktheader);
      ok = drell::write_packet(*local,
                               std::string_view(head_bytes, head_size + static_cast<std::size_t>(got)));
    } else if (const std::int64_t body_size = got >= 0 ? tmp.size() : -1; body_size >= 0 && tmp.rewind()) {
      pktheader.length = static_cast<std::uint32_t>(texts_size + static_cast<std::uint64_t>(body_size));
      drell::encode_header_into(head_bytes, pktheader);
      ok = drell::write_packet(*local, pktheader, texts, tmp, body_size, kCopyBlock);
    } else {
      local->abandon();
    }
    // One descriptor per packet file is kept for the flush before the data
    // file goes; the others are only closed.
    std::unique_ptr<dos::WrittenFile> written;
    if (ok && touched.holds(local->id(), local->created())) {
      ok = local->commit(false);
    } else if (ok) {
      written = local->commit_unsynced();
      ok = written != nullptr;
    }
    if (!ok) drell::fail(drell::format("Could not write to %s, exiting.\n", name.c_str()));
    packet_files.appended(*local, at, head_bytes);
    if (written) touched.add(name, std::move(written));
  }
}

}  // namespace tolvan
