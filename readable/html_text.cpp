#include "readable/html_text.h"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <climits>
#include <deque>
#include <memory>
#include <vector>

#include "platform/ascii.h"

namespace readable {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// `text` with every run of blanks made one blank and none at either end.
std::string collapsed(std::string_view text) {
  std::string out;
  bool blank = false;
  for (char c : text) {
    if (is_blank(c)) {
      blank = true;
      continue;
    }
    if (blank && !out.empty()) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

// The text lines as they are written: blanks collapsed, lines trimmed,
// runs of blank lines made one, none at the start or the end.
class TextLines {
 public:
  // Text of a text node: blanks collapse into one, across elements too.
  void text(std::string_view t) {
    for (char c : t) {
      if (is_blank(c)) {
        space_ = !line_.empty() || !marker_.empty();
        continue;
      }
      if (line_.empty() && !marker_.empty()) {
        line_ = marker_;
        marker_.clear();
        space_ = false;
      }
      if (space_) {
        line_ += ' ';
        for (auto* link : links_) *link += ' ';
      }
      space_ = false;
      line_ += c;
      for (auto* link : links_) *link += c;
    }
  }

  // A blank between two things on a line (table cells), when the line
  // holds text.
  void separate() {
    if (!line_.empty()) space_ = true;
  }

  // Ends the current line if it holds text.
  void end_line() {
    if (!line_.empty()) write_line();
  }

  // Writes a line end, also after an empty line.
  void line_break() { write_line(); }

  // What the next text on this line begins with ("- " of a list item).
  void start_with(std::string_view marker) { marker_ = marker; }

  // The text of a link is gathered in `into` while it is open.
  void open_link(std::string* into) { links_.push_back(into); }
  void close_link() { links_.pop_back(); }

  std::string finish() {
    end_line();
    return std::move(out_);
  }

 private:
  void write_line() {
    marker_.clear();
    space_ = false;
    if (line_.empty()) {
      // Blank lines: at most one in a row, none before the first text.
      if (!out_.empty() && !blank_pending_) blank_pending_ = true;
      return;
    }
    if (blank_pending_) out_ += '\n';
    blank_pending_ = false;
    out_ += line_;
    out_ += '\n';
    line_.clear();
  }

  std::string out_;
  std::string line_;
  std::string marker_;
  bool space_ = false;
  bool blank_pending_ = false;
  std::vector<std::string*> links_;
};

bool named(const xmlNode* n, const char* name) {
  return xmlStrcasecmp(n->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

bool is_block(const xmlNode* n) {
  static const char* const kBlocks[] = {"p", "div", "li", "tr", "h1", "h2", "h3", "h4", "h5", "h6"};
  for (const char* b : kBlocks) {
    if (named(n, b)) return true;
  }
  return false;
}

bool is_dropped(const xmlNode* n) {
  // A title outside the head (where the parser puts it when the head is
  // not where the document begins) is not shown either.
  return named(n, "script") || named(n, "style") || named(n, "head") || named(n, "title") || named(n, "img");
}

std::string attribute(const xmlNode* n, const char* name) {
  xmlChar* v = xmlGetProp(n, reinterpret_cast<const xmlChar*>(name));
  if (v == nullptr) return std::string();
  std::string s(reinterpret_cast<const char*>(v));
  xmlFree(v);
  return s;
}

// An open element on the walk, with what its end must do.
struct Open {
  const xmlNode* node;
  bool block = false;
  bool link = false;
  std::string target;     // a link's target, blanks collapsed
  std::string link_text;  // the text written inside the link
};

void open_element(const xmlNode* n, TextLines& lines, Open& o) {
  if (named(n, "br")) {
    lines.line_break();
    return;
  }
  if (is_block(n)) {
    o.block = true;
    lines.end_line();
    if (named(n, "li")) lines.start_with("- ");
    return;
  }
  if (named(n, "td") || named(n, "th")) {
    lines.separate();
    return;
  }
  if (named(n, "a")) {
    o.target = collapsed(attribute(n, "href"));
    if (o.target.empty()) return;
    o.link = true;
  }
}

void close_element(TextLines& lines, Open& o) {
  if (o.link) {
    lines.close_link();
    const std::string text = collapsed(o.link_text);
    const bool same = text == o.target || (ascii::istarts_with(o.target, "mailto:") &&
                                           o.target.substr(7) == text && !text.empty());
    if (text.empty() || !same) lines.text(" <" + o.target + ">");
  }
  if (o.block) lines.end_line();
}

// The document's text, walked without recursion: nesting may be as deep
// as the parser lets it be.
std::string text_of(const xmlNode* root) {
  TextLines lines;
  // A deque: an open link's text is gathered through a pointer to its
  // element, which must stay where it is while elements open inside.
  std::deque<Open> open;
  const xmlNode* n = root;
  while (n != nullptr) {
    bool descend = false;
    if (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) {
      if (n->content != nullptr) lines.text(reinterpret_cast<const char*>(n->content));
    } else if (n->type == XML_ELEMENT_NODE && !is_dropped(n)) {
      open.emplace_back();
      open.back().node = n;
      open_element(n, lines, open.back());
      if (open.back().link) lines.open_link(&open.back().link_text);
      descend = true;
    } else if (n->type == XML_DOCUMENT_NODE || n->type == XML_HTML_DOCUMENT_NODE) {
      descend = true;
    }
    if (descend && n->children != nullptr) {
      n = n->children;
      continue;
    }
    if (descend && n->type == XML_ELEMENT_NODE) {
      close_element(lines, open.back());
      open.pop_back();
    }
    // Up until there is a next sibling, closing what is left.
    while (n != nullptr && n->next == nullptr) {
      n = n->parent;
      if (n == nullptr || n == root) {
        n = nullptr;
        break;
      }
      if (n->type == XML_ELEMENT_NODE) {
        close_element(lines, open.back());
        open.pop_back();
      }
    }
    if (n != nullptr) n = n->next;
  }
  return lines.finish();
}

struct DocFree {
  void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};

}  // namespace

void prepare_html_parser() { xmlInitParser(); }

std::string html_to_text(std::string_view html_utf8) {
  if (html_utf8.empty()) return std::string();
  // Text the parser met with nothing open, or with only <html> or <head>
  // open, would be put into a paragraph of its own, which is no block of
  // the document's: the body is opened first, and the document's own
  // <html>, <head> and <body> tags then only add to it.
  std::string html = "<body>";
  html.append(html_utf8.substr(0, INT_MAX - html.size()));
  const int size = static_cast<int>(html.size());
  // The encoding is given and the document's own hint ignored; no network,
  // no messages on standard error, and what cannot be parsed recovered.
  // The parser's limits on depth and text length would end the text early,
  // silently: they are lifted (HTML has no entities of its own to expand).
  const int options = HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_RECOVER |
                      HTML_PARSE_IGNORE_ENC | XML_PARSE_HUGE;
  std::unique_ptr<xmlDoc, DocFree> doc(htmlReadMemory(html.data(), size, nullptr, "UTF-8", options));
  if (!doc) return std::string();
  return text_of(reinterpret_cast<const xmlNode*>(doc.get()));
}

}  // namespace readable
