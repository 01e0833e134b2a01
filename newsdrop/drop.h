// One batch from standard input into a gateway's spool directory.
//
// The batch is unpacked when it is compressed (one layer), checked to be
// whole, framed with its "#! rnews" line when it is a bare article, and
// written under a hidden name that the news importer never reads; only
// once it is on disk whole does it get its own new "*.DAT" name beside the
// other batches.  Every failure stops the drop with its message
// (drell::fail) and leaves nothing in the spool.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/gateway_config.h"
#include "newsdrop/article_converter.h"
#include "newsdrop/byte_source.h"
#include "newsdrop/options.h"
#include "platform/dos_name.h"

namespace newsdrop {

// How a drop goes about it.
struct DropSettings {
  // The free space that no write of the drop takes the spool's file system
  // below (0: no limit), and the text that its message shows for it.
  std::uint64_t min_free = kDefaultMinFree;
  std::string min_free_text = kDefaultMinFreeText;
  // Makes each article readable on the BBS before it is spooled, its
  // "#! rnews" count rewritten; none: every byte as it came.
  ArticleConverter* converter = nullptr;
  // Converts the articles one after the other in the drop's own thread,
  // not on several at once (DRELL_PLAIN): the same bytes, more slowly.
  bool plain = false;
};

// The gateway whose domain is `domain` (ignoring case), else the first
// GATEWAY line, among the lines that the news importer works on.
drell::gateway_rec choose_gateway(dos::NameResolver& names, const std::string& path,
                                  const std::optional<std::string>& domain);

// Spools what `input` holds into `spooldir` (a directory as TAMB.INI
// gives it), every file made through the calls of `names`.  Returns the host path of the new data file, or an
// empty text when the input was empty and nothing was spooled.
std::string drop_batch(dos::NameResolver& names, ByteSource& input, const std::string& spooldir,
                       const DropSettings& settings = {});

}  // namespace newsdrop
