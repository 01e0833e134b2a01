/*
 * Writes one examined file to standard output: a heading with its packet count and size, a block
 * per packet from the parsed header, texts and faults, and a last line when bytes are left over.
 */
#include "tools/pktview/listing.h"

#include <iostream>

namespace pktview {

void print_listing(const ExaminedFile& f, TextCharset* charset) {
  // Converts before escaping, so that control bytes in the converted text are escaped too.
  auto text = [charset](const std::string& bytes) {
    return shown(charset ? charset->convert(bytes) : bytes);
  };
  std::cout << f.name << ": " << f.run.packets.size() << " packet(s), " << f.bytes.size() << " bytes\n";
  for (std::size_t i = 0; i < f.run.packets.size(); ++i) {
    const auto& p = f.run.packets[i];
    const auto& h = p.header;
    std::cout << "  @" << p.offset << " type " << h.main_type << " (" << kind_name(h.main_type) << ")"
              << " to " << h.touser << "@" << h.tosys << " from " << h.fromuser << "@" << h.fromsys;
    if (h.main_type == drell::kPostNumbered) std::cout << " subtype " << h.minor_type;
    std::cout << " daten " << h.daten << " length " << h.length << "\n";
    // Stands outside the well_formed test below, so this text is shown for a packet that does not
    // split as well.
    if (drell::has_addressing_text(h.main_type)) {
      std::cout << "    " << (h.main_type == drell::kPostNamed ? "subtype: " : "name:    ")
                << text(p.addressing) << "\n";
    }
    if (p.well_formed) {
      std::cout << "    subject: " << text(p.subject) << "\n"
                << "    from:    " << text(p.sender) << "\n"
                << "    date:    " << text(p.date) << "\n"
                << "    body:    " << p.body.size() << " bytes\n";
    }
    for (const auto& fault : f.faults[i]) std::cout << "    not well-formed: " << fault << "\n";
  }
  if (!f.run.whole) {
    std::cout << "  " << f.run.trailing
              << " byte(s) after the last whole packet: not a run of whole packets\n";
  }
}

}  // namespace pktview
