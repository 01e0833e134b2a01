#include "readable/gmime_setup.h"

#include <gmime/gmime.h>

#include <mutex>

#include "platform/ascii.h"

namespace readable {

void ensure_gmime() {
  // GMime keeps its tables for the whole process: it is set up once, by
  // whichever conversion comes first.
  static std::once_flag once;
  std::call_once(once, [] { g_mime_init(); });
}

std::string iconv_name(std::string_view charset) {
  ensure_gmime();
  const std::string given(charset);
  const char* name = g_mime_charset_iconv_name(given.c_str());
  return ascii::to_upper(name != nullptr ? name : given);
}

}  // namespace readable
