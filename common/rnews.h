// The line that opens each article of a news batch: "#! rnews" and the
// article's size.  The importer cuts batches at it, and the news drop tells
// a batch from a bare article by it.
#pragma once

#include <string_view>

#include "platform/ascii.h"

namespace drell {

constexpr std::string_view kRnews = "#! rnews";

// True for a line that starts an article ("#! rnews", any letter case).
inline bool is_rnews_line(std::string_view line) { return ascii::istarts_with(line, kRnews); }

}  // namespace drell
