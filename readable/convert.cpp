/*
 * Splits the message once and writes header and body into one output string. Fields keep their
 * order, the old MIME ones are dropped and a new set is written last. The body comes back from
 * convert_body as UTF-8 and goes into the BBS's set only at the end. Failures leave convert as
 * exceptions, which convert_message turns into a note and the unchanged input.
 */
#include "readable/convert.h"

#include <exception>
#include <stdexcept>

#include "platform/ascii.h"
#include "readable/entity.h"
#include "readable/header.h"
#include "readable/header_text.h"
#include "readable/text_lines.h"

namespace readable {
namespace {

bool is_mime_field(std::string_view name) {
  return ascii::istarts_with(name, "Content-") || ascii::iequal(name, "MIME-Version");
}

bool is_text_field(std::string_view name) {
  return ascii::iequal(name, "Subject") || ascii::iequal(name, "From");
}

void append_kept(std::string_view lines, std::string& out) {
  out += lf_line_ends(lines);
  // A header cut off without a line end gets one, so that what follows starts on a line of its
  // own.
  if (out.back() != '\n') out += '\n';
}

std::string convert(std::string_view in, BbsCharset& bbs, std::string& notes) {
  // Checked before anything is appended, because BbsCharset::append hands its descriptor to iconv
  // as it is.
  if (!bbs.is_open()) throw std::invalid_argument("no character set to convert to");
  const Header header = split_header(in, true);
  std::string out;
  out.reserve(4096);
  if (!header.mbox_from.empty()) append_kept(header.mbox_from, out);
  for (const Field& f : header.fields) {
    if (is_mime_field(f.name)) continue;
    if (!is_text_field(f.name)) {
      append_kept(f.lines, out);
      continue;
    }
    out.append(f.name);
    out += ':';
    const std::string value = header_text(f.value, notes);
    if (!value.empty()) {
      out += ' ';
      bbs.append(value, out);
    }
    out += '\n';
  }
  out += "MIME-Version: 1.0\nContent-Type: text/plain; charset=" + bbs.name() +
         "\nContent-Transfer-Encoding: 8bit\n\n";
  const std::string body = convert_body(header, Place{}, notes);
  const std::string_view text = without_trailing_line_ends(body);
  if (!text.empty()) {
    bbs.append(text, out);
    out += '\n';
  }
  return out;
}

}  // namespace

std::string convert_message(std::string_view in, BbsCharset& bbs, std::string& notes) {
  try {
    return convert(in, bbs, notes);
  } catch (const std::exception& e) {
    notes += std::string("could not convert the message (") + e.what() + "), passed on unchanged\n";
  } catch (...) {
    notes += "could not convert the message, passed on unchanged\n";
  }
  return std::string(in);
}

}  // namespace readable
