// The MIME walk: one entity (a message or a body part) as plain text.
#pragma once

#include <string>
#include <string_view>

#include "readable/header.h"

namespace readable {

// The deepest level converted: the message is level 1, its parts level 2,
// and so on; an entity deeper than this is written as raw text.
constexpr int kMaxLevel = 32;

// Where an entity stands: its level, whether it is the body of a message
// (rather than a part of a multipart), and the type it has without a
// Content-Type field.
struct Place {
  int level = 1;
  bool message_body = true;
  std::string_view default_type = "text/plain";
};

// The body of an entity whose header is split off, converted by its
// Content-Type, as UTF-8 text with LF line ends.  Lines about unknown
// character sets are appended to `notes`.
std::string convert_body(const Header& header, const Place& place, std::string& notes);

// The same for an entity as it stands (header and body).
std::string convert_entity(std::string_view entity, const Place& place, std::string& notes);

}  // namespace readable
