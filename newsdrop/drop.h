// One batch from standard input into a gateway's spool directory.
//
// The batch is unpacked when it is compressed, framed with its "#! rnews"
// line when it is a bare article, and written under a hidden name that the
// news importer never reads; only once it is on disk whole does it get its
// own new "*.DAT" name beside the other batches.  Every failure stops the
// drop with its message (drell::fail) and leaves nothing in the spool.
#pragma once

#include <optional>
#include <string>

#include "common/gateway_config.h"
#include "newsdrop/byte_source.h"

namespace newsdrop {

// The gateway whose domain is `domain` (ignoring case), else the first
// GATEWAY line, among the lines that the news importer works on.
drell::gateway_rec choose_gateway(const std::string& path, const std::optional<std::string>& domain);

// Spools what `input` holds into `spooldir` (a directory as TAMB.INI
// gives it).  Returns the host path of the new data file, or an empty text
// when the input was empty and nothing was spooled.
std::string drop_batch(ByteSource& input, const std::string& spooldir);

}  // namespace newsdrop
