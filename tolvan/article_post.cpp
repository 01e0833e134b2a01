#include "tolvan/article_post.h"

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

// The message names LOCAL.NET whatever the packet file's number: these are
// the words that sysops and their scripts look for.
[[noreturn]] void cannot_open(const drell::gateway_rec& gateway) {
  drell::fail(drell::format("Could not open LOCAL.NET in directory %s Exiting\n", gateway.netdir.c_str()));
}

// The packet file's name as "%sP%d.NET" builds it.
std::string packet_file_name(const drell::gateway_rec& gateway, std::int16_t pkt_num) {
  return std::string(drell::c_text(gateway.netdir)) + "P" + std::to_string(pkt_num) + ".NET";
}

// Opens the current packet file, moving on to the next number while the
// file is full.  The size is measured under the file's lock, so the test
// holds against concurrent writers, and after a torn tail was cut away.
// `name` is set to the name of the file opened.
std::unique_ptr<dos::AppendFile> open_current_packet_file(RunState& st, std::string& name) {
  for (;;) {
    name = packet_file_name(st.gateway, st.pkt_num);
    auto file = drell::open_packet_file(st.names, name, st.packet_files);
    if (!file) cannot_open(st.gateway);
    if (file->size() <= kPacketFileFull) return file;
    // Full: the run moves on and never comes back to it, so what it knew
    // of the file goes, and the run's memory stays flat however many files
    // it fills.
    st.packet_files.forget(*file);
    file->commit(false);  // nothing was written: only closes the file
    st.pkt_num = static_cast<std::int16_t>(st.pkt_num + 1);
  }
}

}  // namespace

void post_article(RunState& st, dos::BinaryFile& tmp, std::int64_t body_size, const ArticleHeader& article,
                  FlushList& touched) {
  drell::tambheader pktheader;
  pktheader.tosys = drell::atol16(st.gateway.tambnode);
  pktheader.touser = 0;
  pktheader.fromsys = drell::atol16(st.gateway.uucpnode);
  pktheader.fromuser = 0;
  pktheader.list_len = 0;
  pktheader.daten = static_cast<std::uint32_t>(dos::now());
  pktheader.method = 0;

  for (const std::string& group : article.newsgroups) {
    std::string subtype_alpha;
    pktheader.minor_type = drell::atol16(find_subtype(st.names, st.path, group, st.map_memo));
    if (pktheader.minor_type != 0) {
      pktheader.main_type = drell::kPostNumbered;
      dos::print(posting_line(pktheader.minor_type, group));
    } else {
      pktheader.main_type = drell::kPostNamed;
      // The map is looked up a second time for the subtype's text, not taken
      // from the first answer: every lookup reads the map afresh and prints
      // its own complaint, so a newsgroup whose lookup fails is reported
      // twice, as sysops know it.  Keep both calls.
      subtype_alpha = find_subtype(st.names, st.path, group, st.map_memo).substr(0, kSubtypeWidth);
      if (ascii::istarts_with(subtype_alpha, "NONE")) continue;  // also NONEWS, none, ...
      dos::print(posting_line(subtype_alpha, group));
    }

    std::string name;
    std::unique_ptr<dos::AppendFile> file = open_current_packet_file(st, name);
    const std::int64_t at = file->size();
    // The packet in one piece, its body read afresh from the start of the
    // staged file for every newsgroup.  A body that cannot be read leaves
    // nothing of the packet.
    const std::string texts = drell::payload_texts(pktheader.main_type, subtype_alpha, article.subject,
                                                   article.fromname, article.datestr);
    const std::size_t body = static_cast<std::size_t>(body_size > 0 ? body_size : 0);
    pktheader.length = static_cast<std::uint32_t>(texts.size() + body);
    const auto header = drell::encode_header(pktheader);
    std::string packet(header.data(), header.size());
    packet.append(texts).resize(packet.size() + body);
    const bool ok = at >= 0 &&
                    tmp.read_at(0, packet.data() + packet.size() - body, body) == static_cast<long>(body) &&
                    file->write(packet);
    // One descriptor per packet file is kept for the flush before the data
    // file goes; the others are only closed.
    std::unique_ptr<dos::WrittenFile> written;
    bool done = false;
    if (ok && touched.holds(file->id(), file->created())) {
      done = file->commit(false);
    } else if (ok) {
      written = file->commit_unsynced();
      done = written != nullptr;
    }
    if (!done) {
      file->abandon();
      drell::fail(drell::format("Could not write to %s, exiting.\n", name.c_str()));
    }
    st.packet_files.appended(*file, at, pktheader);
    if (written) touched.add(name, std::move(written));
  }
}

}  // namespace tolvan
