// Posting one staged article: one post packet per mapped newsgroup,
// appended to the numbered packet file Pn.NET in the gateway's network
// directory.  The number moves on while the current file is larger than
// 100000 bytes, and holds for the rest of the run.
#pragma once

#include <cstdint>

#include "platform/binary_file.h"
#include "tolvan/article.h"
#include "tolvan/flush_list.h"
#include "tolvan/run_state.h"

namespace tolvan {

constexpr std::int64_t kPacketFileFull = 100000;  // bytes; a larger file is full

// Posts the article whose body is `tmp` (open for binary reading), the
// `body_size` bytes staged in it, to each of its newsgroups that NEWS.LST
// in `st.path` maps, printing a "Posting to subtype" line for each, for
// `st.gateway` and from `st.pkt_num` on.  The body is read afresh for
// every packet.  Every packet file appended to is noted in `touched`, and
// what was checked of it in `st.packet_files`.  Stops the program
// (FatalError) when a packet file cannot be opened or written, or the body
// read; a packet that cannot be written whole is cut back out of its file.
void post_article(RunState& st, dos::BinaryFile& tmp, std::int64_t body_size, const ArticleHeader& article,
                  FlushList& touched);

}  // namespace tolvan
