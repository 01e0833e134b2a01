/*
 * Scans TAMB.INI line by line, with a flag for being inside the section; key_value overwrites the
 * result at each CHARSET line, so the last one wins, and a file that cannot be opened gives an
 * empty string.
 */
#include "readable/charset_key.h"

#include <memory>
#include <string_view>

#include "common/gateway_config.h"
#include "common/text.h"
#include "platform/ascii.h"
#include "platform/text_reader.h"
#include "readable/blanks.h"

namespace readable {
namespace {

constexpr std::string_view kSection = "[DRELL]";
constexpr std::string_view kKey = "CHARSET";

// The value of a CHARSET line, or false when the line is not one.
bool key_value(std::string_view line, std::string& value) {
  line = drell::cut_line_end(drell::c_text(line));
  if (!ascii::istarts_with(line, kKey)) return false;
  std::string_view rest = line.substr(kKey.size());
  // The key must end here, so that a longer word such as CHARSETS is not taken for it.
  if (!rest.empty() && !blank(rest.front()) && rest.front() != '=') return false;
  rest = trimmed(rest);
  if (!rest.empty() && rest.front() == '=') rest = trimmed(rest.substr(1));
  value = std::string(rest);
  return true;
}

}  // namespace

std::string read_charset_key(dos::NameResolver& names, const std::string& bbs_dir) {
  std::unique_ptr<dos::TextReader> in = dos::TextReader::open(names, bbs_dir + "TAMB.INI");
  if (!in) return std::string();
  std::string line, value;
  bool in_section = false;
  while (in->read_line(line, drell::kIniLineLimit)) {
    if (!in_section) {
      in_section = ascii::istarts_with(line, kSection);
    } else if (!line.empty() && line[0] == '[') {
      break;
    } else {
      // The return value is not needed: `value` changes only on a CHARSET line, where an empty
      // setting clears an earlier one.
      key_value(line, value);
    }
  }
  return value;
}

}  // namespace readable
