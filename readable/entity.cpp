/*
 * Turns an entity into text by recursion over its structure. convert_body picks the handler by
 * type: a multipart sends its parts back through convert_entity, a forwarded message calls
 * convert_body again on its own header and body, and the rest end as text or as an attachment
 * line. Place travels down by value with the level raised by one at each step, which bounds the
 * recursion. Headers and parts are views, so the buffer they point into must outlive the calls
 * made on them.
 */
#include "readable/entity.h"

#include "platform/ascii.h"
#include "readable/attachment_line.h"
#include "readable/charset.h"
#include "readable/flowed.h"
#include "readable/header_text.h"
#include "readable/html_text.h"
#include "readable/media_type.h"
#include "readable/multipart.h"
#include "readable/text_lines.h"
#include "readable/transfer_encoding.h"

namespace readable {
namespace {

std::string raw_text(std::string_view bytes) { return lf_line_ends(eight_bit_to_utf8(bytes)); }

// The encoded text after a fault, on a line of its own after `text`.
void append_raw(std::string& text, std::string_view raw) {
  if (raw.empty()) return;
  if (!text.empty() && text.back() != '\n') text += '\n';
  text += raw_text(raw);
}

// A body with its transfer encoding undone; `raw` is what follows a fault.
// An encoding that changes nothing leaves `bytes` a view of the body, so
// that a forwarded message nested in another is not copied at each level.
struct Decoded {
  // Not copyable, because `bytes` may point into this object's own `decoded`, and a copy would
  // still point into the first one.
  Decoded() = default;
  Decoded(const Decoded&) = delete;
  Decoded& operator=(const Decoded&) = delete;

  std::string decoded;
  std::string_view bytes;
  std::string_view raw;
};

void decode(const MediaType& m, std::string_view body, Decoded& d) {
  if (m.encoding == "base64") {
    const Base64Result r = decode_base64(body, &d.decoded);
    if (r.raw_from != std::string_view::npos) d.raw = body.substr(r.raw_from);
    // Taken only after decoding is done, since a growing string may move its characters.
    d.bytes = d.decoded;
  } else if (m.encoding == "quoted-printable") {
    decode_quoted_printable(body, &d.decoded);
    d.bytes = d.decoded;
  } else {
    d.bytes = body;  // 7bit, 8bit, binary, and any unknown encoding
  }
}

std::string text_part(const MediaType& m, std::string_view body, std::string& notes) {
  Decoded d;
  decode(m, body, d);
  // The charset comes first: line ends, HTML and flowed text are all handled as UTF-8.
  std::string text = lf_line_ends(to_utf8(d.bytes, m.charset, notes));
  if (m.is("text", "html")) {
    text = html_to_text(text);
  } else if (m.format == "flowed") {
    text = unflow(text, m.delsp == "yes");
  }
  // Added after the HTML or flowed step, so that the undecoded rest is not parsed as either.
  append_raw(text, d.raw);
  return text;
}

std::string attachment(const MediaType& m, std::string_view body) {
  std::size_t size = body.size();
  std::string_view raw;
  if (m.encoding == "base64") {
    // Without an output string only the size is counted; for encodings other than these two it is
    // the body's length as it stands.
    const Base64Result r = decode_base64(body, nullptr);
    size = r.size;
    if (r.raw_from != std::string_view::npos) raw = body.substr(r.raw_from);
  } else if (m.encoding == "quoted-printable") {
    size = decode_quoted_printable(body, nullptr);
  }
  std::string line = attachment_line(m.filename, m.type + "/" + m.subtype, size);
  append_raw(line, raw);
  return line;
}

bool is_text(const MediaType& m) { return m.is("text", "plain") || m.is("text", "html"); }

std::string forwarded(const MediaType& m, std::string_view body, const Place& place, std::string& notes) {
  Decoded d;
  decode(m, body, d);
  std::string out = "----- Forwarded message -----\n";
  const Place inner{place.level + 1, true, "text/plain"};
  // Checked here because convert_body, called directly below, has no level check of its own. A
  // message forwarded at level 32 would be level 33, so it is written raw, header included.
  if (inner.level > kMaxLevel) {
    out += raw_text(d.bytes);
    append_raw(out, d.raw);
    return out;
  }
  const Header h = split_header(d.bytes, false);
  for (std::string_view name : {"From", "Date", "Subject"}) {
    const Field* f = find_field(h, name);
    if (f == nullptr) continue;
    out.append(f->name);
    const std::string value = name == "Date" ? one_line(unfolded(f->value)) : header_text(f->value, notes);
    out += value.empty() ? ":\n" : ": " + value + "\n";
  }
  out += '\n';
  // Copied into a string, because the converted body is a temporary that is gone after this
  // statement.
  std::string text(without_trailing_line_ends(convert_body(h, inner, notes)));
  if (!text.empty()) out += text + "\n";
  append_raw(out, d.raw);
  return out;
}

// The parts in order, each converted, one blank line between them.
std::string each_part(const std::vector<std::string_view>& parts, const Place& inner, std::string& notes) {
  std::string out;
  for (std::string_view part : parts) {
    const std::string text = convert_entity(part, inner, notes);
    const std::string_view kept = without_trailing_line_ends(text);
    // An empty part is skipped before the separator is added, so "a", "" and "b" give "a", one
    // blank line and "b".
    if (kept.empty()) continue;
    if (!out.empty()) out += "\n\n";
    out.append(kept);
  }
  return out;
}

// The first direct part of the type, converted, or false.
bool first_of_type(const std::vector<std::string_view>& parts, std::string_view subtype, std::string& out,
                   std::string& notes) {
  // Looks at direct parts only: text inside a nested multipart is not found here, and the caller
  // then converts all parts in order.
  for (std::string_view part : parts) {
    const Header h = split_header(part, false);
    const MediaType pm = media_type(h, "text/plain");
    if (pm.is("text", subtype)) {
      out = text_part(pm, h.body, notes);
      return true;
    }
  }
  return false;
}

std::string multipart(const MediaType& m, std::string_view body, const Place& place, std::string& notes) {
  if (m.subtype == "encrypted") return "[Encrypted message, not shown]\n";
  const auto parts = split_parts(body, m.boundary);
  if (!parts) return raw_text(body);
  // The parts of a digest are messages unless they say otherwise.
  const Place inner{place.level + 1, false, m.subtype == "digest" ? "message/rfc822" : "text/plain"};
  // text_part does not check the level, so too deep a part must go through each_part, where
  // convert_entity writes it raw.
  if (m.subtype == "alternative" && inner.level <= kMaxLevel) {
    std::string out;
    // Plain text wins over HTML whatever their order in the message.
    if (first_of_type(*parts, "plain", out, notes) || first_of_type(*parts, "html", out, notes)) return out;
  }
  return each_part(*parts, inner, notes);
}

}  // namespace

std::string convert_body(const Header& header, const Place& place, std::string& notes) {
  const MediaType m = media_type(header, place.default_type);
  if (m.type == "multipart") return multipart(m, header.body, place, notes);
  if (m.is("message", "rfc822")) return forwarded(m, header.body, place, notes);
  // A message's own text is shown even when it is marked as an attachment; a part so marked gets
  // the attachment line.
  if (is_text(m) && (place.message_body || !m.attachment)) return text_part(m, header.body, notes);
  return attachment(m, header.body);
}

std::string convert_entity(std::string_view entity, const Place& place, std::string& notes) {
  if (place.level > kMaxLevel) return raw_text(entity);
  return convert_body(split_header(entity, false), place, notes);
}

}  // namespace readable
