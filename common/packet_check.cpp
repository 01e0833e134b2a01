/*
 * Checks a packet that has already been split and gathers its faults as phrases: main type first,
 * then the other header fields, then the texts. A header fault does not end the check, so one
 * packet can yield several phrases.
 */
#include "common/packet_check.h"

#include <string_view>

namespace drell {
namespace {

void check_zero(std::vector<std::string>& faults, const char* field, unsigned value) {
  if (value != 0) faults.push_back(std::string(field) + " is " + std::to_string(value) + ", not 0");
}

void check_text(std::vector<std::string>& faults, const char* what, std::string_view text) {
  if (text.find('\r') != std::string_view::npos) faults.push_back(std::string("the ") + what + " holds a CR");
  if (text.find('\n') != std::string_view::npos)
    faults.push_back(std::string("the ") + what + " holds an LF");
  if (text.find('\0') != std::string_view::npos)
    faults.push_back(std::string("the ") + what + " holds a NUL");
}

}  // namespace

std::vector<std::string> packet_faults(const DecodedPacket& p) {
  std::vector<std::string> faults;
  const tambheader& h = p.header;
  if (!is_known_main_type(h.main_type))
    faults.push_back("main_type " + std::to_string(h.main_type) + " is no known kind");
  check_zero(faults, "fromuser", h.fromuser);
  check_zero(faults, "list_len", h.list_len);
  check_zero(faults, "method", h.method);
  // An unknown main type is held to no rule for touser or minor_type, as neither has a meaning
  // without a kind.
  if (h.main_type == kMailByNumber) {
    if (h.touser == 0) faults.push_back("touser is 0 in a mail to a user number");
  } else if (is_known_main_type(h.main_type)) {
    check_zero(faults, "touser", h.touser);
  }
  if (h.main_type == kPostNumbered) {
    if (h.minor_type == 0) faults.push_back("minor_type is 0 in a post to a numbered subtype");
  } else if (is_known_main_type(h.main_type)) {
    check_zero(faults, "minor_type", h.minor_type);
  }
  // After a failed split the later texts may be unfilled, so none of them is checked.
  if (!p.well_formed) {
    faults.push_back("the payload does not split into its texts");
    return faults;
  }
  if (h.main_type == kMailByName) check_text(faults, "name", p.addressing);
  if (h.main_type == kPostNamed) check_text(faults, "subtype", p.addressing);
  check_text(faults, "subject", p.subject);
  // The split ends sender and date at a CR LF pair, so a lone CR or LF can still be inside them.
  check_text(faults, "sender", p.sender);
  check_text(faults, "date", p.date);
  return faults;
}

}  // namespace drell
