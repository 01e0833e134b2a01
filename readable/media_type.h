// Content-Type and Content-Disposition of an entity, parsed by GMime.
#pragma once

#include <string>
#include <string_view>

#include "readable/header.h"

namespace readable {

// What the Content-* fields of an entity say.  Names of types, subtypes,
// the disposition and charset come in lower case; the file name in UTF-8,
// RFC 2231 and RFC 2047 decoded (8-bit bytes by the 8-bit rule).
struct MediaType {
  bool declared = false;  // the entity has a Content-Type field
  std::string type = "text", subtype = "plain";
  std::string charset, boundary, format, delsp;
  bool attachment = false;  // Content-Disposition: attachment
  std::string filename;     // the disposition's filename, else the type's name
  std::string encoding;     // Content-Transfer-Encoding, lower case, trimmed

  bool is(std::string_view t, std::string_view s) const { return type == t && subtype == s; }
};

// The media type of an entity; `default_type` ("text/plain", or
// "message/rfc822" in a digest) where it has no Content-Type field, and
// text/plain where the field does not begin with "type/subtype".
MediaType media_type(const Header& header, std::string_view default_type);

}  // namespace readable
