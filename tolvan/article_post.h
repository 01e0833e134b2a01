// Posting one staged article: one post packet per mapped newsgroup,
// appended to the numbered packet file Pn.NET in the gateway's network
// directory.  The number moves on while the current file is larger than
// 100000 bytes, and holds for the rest of the run.
#pragma once

#include <cstdint>
#include <string>

#include "common/gateway_config.h"
#include "common/packet_file.h"
#include "platform/binary_file.h"
#include "tolvan/article.h"
#include "tolvan/flush_list.h"
#include "tolvan/newsgroup_map_memo.h"

namespace tolvan {

constexpr std::int64_t kPacketFileFull = 100000;  // bytes; a larger file is full
// The staged body is read afresh for every packet, through one buffer of
// this size: a body of at most 32000 bytes in one read.
constexpr std::size_t kCopyBlock = 32 * 1024;

// Posts the article whose body is `tmp` (open for binary reading) to each
// of its newsgroups that NEWS.LST in `path` maps, printing a "Posting to
// subtype" line for each.  `pkt_num` is the run's packet file number.
// Every packet file appended to is noted in `touched`; `packet_files` is
// what the run knows of the packet files it checked for a torn tail;
// `map_memo` the run's searches of NEWS.LST.  Stops the program
// (FatalError) when a packet file cannot be opened or written; a packet
// that cannot be written whole is cut back out of its file.  `staged` is
// the body's size as it was written to `tmp`, when known (-1 otherwise):
// the body is then read as that many bytes.
void post_article(const std::string& path, dos::BinaryFile& tmp, const ArticleHeader& article,
                  const drell::gateway_rec& gateway, std::int16_t& pkt_num, FlushList& touched,
                  drell::PacketFileMemory& packet_files, MapMemo& map_memo, std::int64_t staged = -1);

}  // namespace tolvan
