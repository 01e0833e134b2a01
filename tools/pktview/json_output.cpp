#include "tools/pktview/json_output.h"

#include <iostream>
#include <string_view>

#include "tools/pktview/json_text.h"

namespace pktview {

// {"file": ..., "offset": ..., the ten header fields, "kind": ..., the texts
// by the layout ("name" or "subtype", "subject", "sender", "date"), "body"
// and "body_length", "well_formed", "faults": [...]}.  A payload that does
// not split is given whole as "payload" and "payload_length" instead of the
// texts and the body.
void print_json(const ExaminedFile& f, TextCharset* charset) {
  for (std::size_t i = 0; i < f.run.packets.size(); ++i) {
    const auto& p = f.run.packets[i];
    const auto& h = p.header;
    std::string o = "{\"file\": " + json_string(f.name) + ", \"offset\": " + std::to_string(p.offset);
    auto field = [&o](const char* key, unsigned long value) {
      o += std::string(", \"") + key + "\": " + std::to_string(value);
    };
    auto text = [&o](const char* key, std::string_view value) {
      o += std::string(", \"") + key + "\": " + json_string(value);
    };
    auto packet_text = [&o, charset](const char* key, std::string_view value) {
      o += std::string(", \"") + key +
           "\": " + (charset ? json_utf8(charset->convert(value)) : json_string(value));
    };
    field("tosys", h.tosys);
    field("touser", h.touser);
    field("fromsys", h.fromsys);
    field("fromuser", h.fromuser);
    field("main_type", h.main_type);
    field("minor_type", h.minor_type);
    field("list_len", h.list_len);
    field("daten", h.daten);
    field("length", h.length);
    field("method", h.method);
    text("kind", kind_name(h.main_type));
    if (p.well_formed) {
      if (h.main_type == drell::kMailByName) packet_text("name", p.addressing);
      if (h.main_type == drell::kPostNamed) packet_text("subtype", p.addressing);
      packet_text("subject", p.subject);
      packet_text("sender", p.sender);
      packet_text("date", p.date);
      packet_text("body", p.body);
      field("body_length", p.body.size());
    } else {
      const std::string_view payload =
          std::string_view(f.bytes).substr(p.offset + drell::kHeaderSize, h.length);
      packet_text("payload", payload);
      field("payload_length", payload.size());
    }
    o += std::string(", \"well_formed\": ") + (f.faults[i].empty() ? "true" : "false") + ", \"faults\": [";
    for (std::size_t k = 0; k < f.faults[i].size(); ++k) {
      if (k > 0) o += ", ";
      o += json_string(f.faults[i][k]);
    }
    o += "]}\n";
    std::cout << o;
  }
}

}  // namespace pktview
