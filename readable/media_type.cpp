/*
 * Reads an entity's Content-* fields into one MediaType. The caller's default type is set first
 * and replaced only when a Content-Type field is found; that field's value is unfolded, its
 * beginning checked here, and then parsed by GMime. Content-Disposition is read afterwards, so
 * that its filename can replace the type's name parameter. Each parsed GMime object is released
 * once its strings have been copied out.
 */
#include "readable/media_type.h"

#include <gmime/gmime.h>

#include "platform/ascii.h"
#include "readable/gmime_setup.h"

namespace readable {
namespace {

// GMime's parser options: 8-bit bytes in parameters as UTF-8 when valid,
// else windows-1252.
class Options {
 public:
  Options() : options_(g_mime_parser_options_new()) {
    // The list must end with nullptr, since GMime is given no count.
    const char* fallback[] = {"utf-8", "windows-1252", nullptr};
    g_mime_parser_options_set_fallback_charsets(options_, fallback);
  }
  ~Options() { g_mime_parser_options_free(options_); }
  // Copying is barred because two owners would free the same options.
  Options(const Options&) = delete;
  Options& operator=(const Options&) = delete;
  GMimeParserOptions* get() const { return options_; }

 private:
  GMimeParserOptions* options_;
};

// GMime gives null for a parameter that is absent; it becomes an empty string here.
std::string text_of(const char* s) { return s != nullptr ? std::string(s) : std::string(); }

std::string lower(std::string s) { return ascii::to_lower(s); }

void split_type(std::string_view full, std::string& type, std::string& subtype) {
  const std::size_t slash = full.find('/');
  // Without a slash, npos as the length takes the whole text as the type: "text" gives type "text"
  // and an empty subtype.
  type = lower(std::string(full.substr(0, slash)));
  subtype = slash == std::string_view::npos ? std::string() : lower(std::string(full.substr(slash + 1)));
}

// RFC 2045's token: printable ASCII but blanks and tspecials.
bool token_char(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u > ' ' && u < 0x7F && std::string_view("()<>@,;:\\\"/[]?=").find(c) == std::string_view::npos;
}

// True when the value begins "type/subtype": one that does not is
// syntactically invalid, and RFC 2045 takes the entity as text/plain.
bool well_formed_type(std::string_view value) {
  std::size_t i = 0;
  while (i < value.size() && (value[i] == ' ' || value[i] == '\t')) ++i;
  const std::size_t type_begin = i;
  while (i < value.size() && token_char(value[i])) ++i;
  // "text" and "/plain" fail here, while "text/" fails at the return below. What follows the
  // subtype is not looked at, so "text/plain; x" passes.
  if (i == type_begin || i == value.size() || value[i] != '/') return false;
  const std::size_t subtype_begin = ++i;
  while (i < value.size() && token_char(value[i])) ++i;
  return i > subtype_begin;
}

}  // namespace

MediaType media_type(const Header& header, std::string_view default_type) {
  ensure_gmime();
  MediaType m;
  split_type(default_type, m.type, m.subtype);
  Options options;
  if (const Field* f = find_field(header, "Content-Type")) {
    m.declared = true;
    const std::string value = unfolded(f->value);
    // A malformed value never reaches GMime. The null then leads to text/plain and not to
    // default_type, so a bad field in a digest does not give message/rfc822.
    GMimeContentType* ct =
        well_formed_type(value) ? g_mime_content_type_parse(options.get(), value.c_str()) : nullptr;
    if (ct == nullptr) {
      m.type = "text";
      m.subtype = "plain";
    } else {
      m.type = lower(text_of(g_mime_content_type_get_media_type(ct)));
      m.subtype = lower(text_of(g_mime_content_type_get_media_subtype(ct)));
      m.charset = text_of(g_mime_content_type_get_parameter(ct, "charset"));
      m.boundary = text_of(g_mime_content_type_get_parameter(ct, "boundary"));
      m.format = lower(text_of(g_mime_content_type_get_parameter(ct, "format")));
      m.delsp = lower(text_of(g_mime_content_type_get_parameter(ct, "delsp")));
      m.filename = text_of(g_mime_content_type_get_parameter(ct, "name"));
      g_object_unref(ct);
    }
  }
  if (const Field* f = find_field(header, "Content-Disposition")) {
    const std::string value = unfolded(f->value);
    GMimeContentDisposition* cd = g_mime_content_disposition_parse(options.get(), value.c_str());
    if (cd != nullptr) {
      m.attachment = ascii::iequal(text_of(g_mime_content_disposition_get_disposition(cd)), "attachment");
      const std::string filename = text_of(g_mime_content_disposition_get_parameter(cd, "filename"));
      // An empty or absent filename leaves the name from Content-Type standing.
      if (!filename.empty()) m.filename = filename;
      g_object_unref(cd);
    }
  }
  if (const Field* f = find_field(header, "Content-Transfer-Encoding"))
    m.encoding = lower(unfolded(f->value));
  return m;
}

}  // namespace readable
