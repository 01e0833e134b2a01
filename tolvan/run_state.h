// What a news import run keeps from its start to its end.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/gateway_config.h"
#include "common/packet_file.h"
#include "platform/file_calls.h"
#include "tolvan/article.h"
#include "tolvan/newsgroup_map_memo.h"
#include "tolvan/temp_name.h"

namespace tolvan {

// What lives for the whole run.
struct RunState {
  std::string path;  // program directory
  std::uint16_t logging = 0;
  std::uint16_t gatenum = 0;
  drell::gateway_rec gateway;                         // the gateway being worked
  std::string tempdir;                                // from CONFIG.DAT
  std::optional<std::string> tmp_env;                 // the TMP variable, when set
  std::int16_t pkt_num = 1;                           // current packet file number, never reset
  ArticleHeader header;                               // carried from article to article
  drell::PacketFileMemory packet_files;               // what the run checked of them
  dos::FileCalls* calls = &dos::system_file_calls();  // how spools are listed and batches deleted
  TempNames temp;                                     // the article files' names
  MapMemo map_memo;  // NEWS.LST's searches; bypassed where DRELL_PLAIN is set
};

}  // namespace tolvan
