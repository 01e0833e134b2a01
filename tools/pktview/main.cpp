// pktview: shows the packets of packet files and says whether each file is
// a run of whole, well-formed packets.
//
//   pktview [--summary | --json] [--charset NAME] FILE|DIRECTORY...
//
// Exit status 0 when every file was read and is a run of whole, well-formed
// packets, 1 when any is not, 2 on a usage error.
#include <langinfo.h>

#include <clocale>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "common/program_info.h"
#include "platform/dos_name.h"
#include "platform/file_calls.h"
#include "tools/pktview/examined_file.h"
#include "tools/pktview/json_output.h"
#include "tools/pktview/listing.h"
#include "tools/pktview/packet_source.h"
#include "tools/pktview/summary.h"
#include "tools/pktview/text_charset.h"

namespace {

constexpr const char* kUsage = "usage: pktview [--summary | --json] [--charset NAME] FILE|DIRECTORY...\n";

// The first line repeats kUsage, so a changed option has to be changed in both.
constexpr const char* kHelp =
    "usage: pktview [--summary | --json] [--charset NAME] FILE|DIRECTORY...\n"
    "\n"
    "Shows the packets of host network packet files (P28.NET, P1.NET, ...) and\n"
    "says whether each file is a run of whole, well-formed packets. Names are\n"
    "found the DOS way, in any letter case and with either slash; a directory\n"
    "stands for the packet files (P*.NET) in it.\n"
    "\n"
    "  --summary  counts per file: mails by name and by number, posts per\n"
    "             subtype, bytes, the oldest and the newest daten\n"
    "  --json     one JSON object per packet, one per line: every header field,\n"
    "             every text and the body (bytes as characters 0 to 255)\n"
    "  --charset NAME  the texts are in the character set NAME (CP437, say):\n"
    "             shown converted into the terminal's set, in --json as UTF-8\n"
    "  --help     print this text and exit\n"
    "  --version  print the version and exit\n"
    "\n"
    "Exit status 0 when every file is a run of whole, well-formed packets,\n"
    "1 when any is not or cannot be read, 2 on a usage error. See pktview(1).\n";

enum class View { kListing, kSummary, kJson };

// Returns the exit status for a usage error, so that main can print the message and leave in one
// statement.
int usage_error(const std::string& message) {
  std::cerr << "pktview: " << message << "\n" << kUsage;
  return 2;
}

}  // namespace

// Works in three steps: all options are parsed, the converter is opened if a set was named, then
// the files are read and printed one at a time. A usage error or an unknown character set
// therefore ends the run with 2 before any packet file is read.
int main(int argc, char** argv) {
  View mode = View::kListing;
  bool mode_given = false;
  std::optional<std::string> charset_name;
  std::vector<std::string> arguments;
  bool options_done = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // A lone "-" is shorter than two characters and so counts as a file name; after "--" even
    // "--json" does.
    if (options_done || arg.size() < 2 || arg[0] != '-') {
      arguments.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_done = true;
    } else if (arg == "--help" || arg == "--version") {
      // Passes on a list holding just the program name and this option, ended by a null pointer as
      // argv is, so the answer does not depend on where the option stood. Arguments after it are
      // not looked at.
      char* info[] = {argv[0], argv[i], nullptr};
      drell::answer_info_option(2, info, "pktview", kHelp);
      return 0;
    } else if (arg == "--summary" || arg == "--json") {
      const View wanted = arg == "--json" ? View::kJson : View::kSummary;
      // The same option may be repeated. mode_given tells a view that was asked for from the
      // default, which either option may replace.
      if (mode_given && mode != wanted) return usage_error("--summary and --json exclude each other");
      mode = wanted;
      mode_given = true;
    } else if (arg == "--charset" || arg.rfind("--charset=", 0) == 0) {
      if (charset_name) return usage_error("--charset given twice");
      if (arg == "--charset") {
        // The next argument is taken as the name whatever it looks like: in "--charset --json" the
        // set is "--json".
        if (i + 1 >= argc) return usage_error("--charset needs a character set");
        charset_name = argv[++i];
      } else {
        charset_name = arg.substr(std::string_view("--charset=").size());
      }
      // Catches both "--charset=" with nothing after it and an empty argument after "--charset".
      if (charset_name->empty()) return usage_error("--charset needs a character set");
    } else {
      return usage_error("unknown option " + arg);
    }
  }
  if (arguments.empty()) return usage_error("no packet file named");

  // Texts in a named set are shown in the terminal's, as the locale names
  // it; JSON is UTF-8 whatever the terminal.
  pktview::TextCharset converter;
  // Stays null without --charset, which tells the print functions to show the texts as their own
  // bytes.
  pktview::TextCharset* charset = nullptr;
  if (charset_name) {
    // Has to come before nl_langinfo: a C program starts in the "C" locale, and CODESET would name
    // that locale's set instead of the terminal's.
    std::setlocale(LC_CTYPE, "");
    const std::string terminal = mode == View::kJson ? "UTF-8" : nl_langinfo(CODESET);
    switch (converter.open(*charset_name, terminal)) {
      case pktview::TextCharset::Opened::kOpen:
        break;
      case pktview::TextCharset::Opened::kUnknownFrom:
        std::cerr << "pktview: unknown character set " << *charset_name << "\n";
        return 2;
      case pktview::TextCharset::Opened::kUnknownTo:
        std::cerr << "pktview: cannot convert into the terminal's character set " << terminal << "\n";
        return 2;
    }
    charset = &converter;
  }

  // Each argument is named once: no directory is worth remembering.
  dos::SystemFileCalls calls;
  dos::NameResolver names(calls, false);
  bool all_sound = true;
  for (const std::string& arg : arguments) {
    bool is_directory = false;
    const std::vector<std::string> files = pktview::packet_files(names, arg, is_directory);
    // Left out under --json, where standard output carries JSON objects alone. An empty directory
    // does not change the exit status.
    if (is_directory && files.empty() && mode != View::kJson) std::cout << arg << ": no packet files\n";
    for (const std::string& name : files) {
      std::string bytes;
      if (!pktview::read_whole(names, name, bytes)) {
        // Pushes out what is buffered first, so that the error appears after the output of the
        // files before it when both streams go to the same place.
        std::cout << std::flush;
        std::cerr << "pktview: " << name << ": cannot be read\n";
        // One unreadable file makes the exit status 1 but does not keep the remaining files from
        // being shown.
        all_sound = false;
        continue;
      }
      const pktview::ExaminedFile f = pktview::examine(name, std::move(bytes));
      switch (mode) {
        case View::kListing:
          pktview::print_listing(f, charset);
          break;
        case View::kSummary:
          pktview::print_summary(f, charset);
          break;
        case View::kJson:
          pktview::print_json(f, charset);
          // The JSON objects describe packets and have no place for leftover bytes, so these are
          // reported on standard error; print_listing reports them itself.
          if (!f.run.whole) {
            std::cout << std::flush;
            std::cerr << "pktview: " << name << ": " << f.run.trailing
                      << " byte(s) after the last whole packet: not a run of whole packets\n";
          }
          break;
      }
      // Once false it stays false, so a sound file later in the run cannot hide an earlier bad
      // one.
      all_sound = f.sound() && all_sound;
    }
  }
  std::cout << std::flush;
  return all_sound ? 0 : 1;
}
