/*
 * Reads the [DRELL] section of TAMB.INI for the LOGFILE switch and the GATEWAY lines. A reader
 * builds an IniFile, whose constructor opens the file and consumes its lines up to and including
 * the section header; the reader then checks found_section() and pulls the lines after it with
 * next(). GATEWAY lines chosen for loading go through load_gateway_line, which overwrites the
 * caller's record in place.
 */
#include "common/gateway_config.h"

#include <memory>
#include <vector>

#include "common/directory_name.h"
#include "common/fatal.h"
#include "common/format.h"
#include "common/text.h"
#include "platform/ascii.h"
#include "platform/text_reader.h"

namespace drell {
namespace {

constexpr std::string_view kSection = "[DRELL]";
constexpr std::string_view kLogfile = "LOGFILE";
constexpr std::string_view kGateway = "GATEWAY";
// LOGFILE and GATEWAY are both seven characters long, so one length cuts either key off its line.
constexpr std::size_t kKeyLength = 7;

// TAMB.INI, opened and positioned after its section header.
class IniFile {
 public:
  IniFile(dos::NameResolver& names, const std::string& path, std::size_t limit, const char* open_message)
      : name_(path + "TAMB.INI"), limit_(limit), in_(dos::TextReader::open(names, name_)) {
    // open_message must hold exactly one %s, which takes the whole name, directory included.
    if (!in_) fail(format(open_message, name_.c_str()));
    std::string_view line;
    while (next(line)) {
      if (ascii::istarts_with(line, kSection)) {
        found_section_ = true;
        break;
      }
    }
  }

  bool found_section() const { return found_section_; }

  // The next line as a C text; false at the end of the file.  A read
  // error is never taken for the end: it stops the program.
  bool next(std::string_view& line) {
    if (!in_->read_line(raw_, limit_)) {
      if (in_->failed()) fail(format("Could not read %s, exiting.\n", name_.c_str()));
      return false;
    }
    // The line rests on raw_, which the next read refills: use it, or copy from it, before calling
    // next() again.
    line = c_text(raw_);
    return true;
  }

 private:
  std::string name_;
  std::size_t limit_;
  std::unique_ptr<dos::TextReader> in_;
  std::string raw_;
  bool found_section_ = false;
};

std::string directory_field(std::string_view token) { return ascii::to_upper(with_separator(token, '\\')); }

bool begins_with(std::string_view field, std::string_view known) { return ascii::istarts_with(field, known); }

}  // namespace

void load_gateway_line(std::string_view line, gateway_rec& gateway) {
  std::string_view rest = cut_line_end(line);
  // substr throws for a start beyond the end, so a line shorter than the key gives empty fields
  // instead.
  rest = rest.size() > kKeyLength ? rest.substr(kKeyLength) : std::string_view();
  std::string_view tokens[5];
  std::size_t n = 0;
  // The limit of 5 has to match the size of tokens. Missing tokens stay empty: "GATEWAY x.org
  // c:\net" gives netdir "C:\NET\" and clears spooldir and both nodes, so nothing of an earlier
  // line survives.
  split_tokens(rest, " ", 5, [&](std::string_view t) { tokens[n++] = t; });
  gateway.domain = fit(tokens[0], kTextWidth);
  gateway.netdir = directory_field(tokens[1]);
  gateway.spooldir = directory_field(tokens[2]);
  // The fourth token is tambnode and the fifth uucpnode, the reverse of their order in
  // gateway_rec.
  gateway.tambnode = fit(tokens[3], gateway_rec::kNodeWidth);
  gateway.uucpnode = fit(tokens[4], gateway_rec::kNodeWidth);
}

void read_ini(dos::NameResolver& names, const std::string& path, std::uint16_t& logging) {
  // read_ini has words of its own for a missing TAMB.INI; the GATEWAY
  // readers share theirs.
  IniFile ini(names, path, kIniLineLimit, "Could not open %s!\n");
  if (!ini.found_section()) return;
  std::string_view line;
  // No early exit: when several LOGFILE lines follow, the last one decides.
  while (ini.next(line)) {
    if (!ascii::istarts_with(line, kLogfile)) continue;
    std::string_view value = line.substr(kKeyLength);
    // A Y anywhere after the key wins over an N, so "LOGFILE NAY" gives 1; "LOGFILE NO" gives 0,
    // and a value with neither letter gives 1.
    if (value.find_first_of("Yy") != std::string_view::npos) {
      logging = 1;
    } else if (value.find_first_of("Nn") != std::string_view::npos) {
      logging = 0;
    } else {
      logging = 1;
    }
  }
}

void get_gateway(dos::NameResolver& names, const std::string& path, std::string_view known,
                 gateway_rec& gateway) {
  IniFile ini(names, path, kGatewayLineLimit, "Could not open %s, exiting.\n");
  if (!ini.found_section()) fail("Could not find [DRELL] section in TAMB.INI, exiting.\n");
  std::string_view line;
  while (ini.next(line)) {
    if (!ascii::istarts_with(line, kGateway)) continue;
    // Loaded before it is compared, so that the last line stays in the record when none matches;
    // the comparison sees the fields as stored, cut to width and with separators added.
    load_gateway_line(line, gateway);
    if (begins_with(gateway.domain, known) || begins_with(gateway.netdir, known) ||
        begins_with(gateway.spooldir, known) || begins_with(gateway.tambnode, known) ||
        begins_with(gateway.uucpnode, known)) {
      return;
    }
  }
}

std::uint16_t count_gateways(dos::NameResolver& names, const std::string& path) {
  IniFile ini(names, path, kGatewayLineLimit, "Could not open %s, exiting.\n");
  std::uint16_t gatenum = 0;
  if (!ini.found_section()) return gatenum;
  std::string_view line;
  while (ini.next(line)) {
    if (ascii::istarts_with(line, kGateway)) {
      ++gatenum;
    } else if (!line.empty() && line[0] == '[') {
      break;
    }
  }
  return gatenum;
}

void get_gate(dos::NameResolver& names, const std::string& path, std::int16_t i, gateway_rec& gateway) {
  IniFile ini(names, path, kGatewayLineLimit, "Could not open %s, exiting.\n");
  if (!ini.found_section()) return;
  std::string_view line;
  int number = 0;
  while (ini.next(line)) {
    if (!ascii::istarts_with(line, kGateway)) continue;
    // With i = 3 the first two lines are passed over and the third is loaded. The >= lets the
    // first line satisfy an i of 0 or less.
    if (++number >= i) {
      load_gateway_line(line, gateway);
      return;
    }
  }
}

}  // namespace drell
