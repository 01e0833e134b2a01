// unmime: a filter in front of sarvel.  The mail transport starts it as
// "unmime --exec /home/bbs/sarvel -d ADDRESS" with the message on standard
// input; where the BBS's TAMB.INI sets CHARSET it converts the message
// (MIME decoded, in the BBS's character set) and runs the program with the
// result on its standard input; without the key the program gets the
// message untouched.  The program takes unmime's place, so the transport
// sees its exit status as its own.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/directory_name.h"
#include "common/program_info.h"
#include "platform/dos_name.h"
#include "platform/file_calls.h"
#include "readable/charset.h"
#include "readable/charset_key.h"
#include "readable/convert.h"
#include "unmime/handover.h"
#include "unmime/input.h"
#include "unmime/options.h"
#include "unmime/program_path.h"

namespace {

// Exit statuses, as sysexits.h numbers them.
constexpr int kUsage = 64;     // EX_USAGE
constexpr int kIoError = 74;   // EX_IOERR: standard output could not be written
constexpr int kTempFail = 75;  // EX_TEMPFAIL: the transport keeps the message and retries

constexpr const char* kHelp =
    "Usage: unmime --exec PROGRAM [ARG...]\n"
    "       unmime --bbs DIR | --charset NAME\n"
    "Reads a mail message from standard input and makes it readable on the\n"
    "BBS: MIME decoded, HTML as text, attachments named, in the character set\n"
    "that the CHARSET key of TAMB.INI's [DRELL] section names.  Without the\n"
    "key the message stays as it is, byte for byte.\n"
    "\n"
    "  --exec PROGRAM ARG...  run PROGRAM (no shell) with the result on its\n"
    "                     standard input; its directory (found in PATH where\n"
    "                     PROGRAM has none) is the BBS directory\n"
    "  --bbs DIR          read TAMB.INI in DIR instead\n"
    "  --charset NAME     convert to NAME; TAMB.INI is not read\n"
    "  --help             this text\n"
    "  --version          the version\n"
    "\n"
    "Without --exec the result goes to standard output.  Exit status: the\n"
    "program's own; 75 when it cannot be run or the message cannot be read;\n"
    "64 for a bad command line; 74 when standard output cannot be written.\n";

void say(const std::string& line) { std::fprintf(stderr, "unmime: %s\n", line.c_str()); }

void say_notes(const std::string& notes) {
  std::size_t from = 0;
  while (from < notes.size()) {
    std::size_t lf = notes.find('\n', from);
    if (lf == std::string::npos) lf = notes.size();
    say(notes.substr(from, lf - from));
    from = lf + 1;
  }
}

std::string search_path() {
  const char* path = std::getenv("PATH");
  return path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
}

// The BBS's set, opened; false (said on standard error) where there is no
// key or iconv does not know it: the message then goes on as it came.
bool open_charset(dos::FileCalls& calls, const unmime::Options& o, const std::string& bbs_dir,
                  readable::BbsCharset& bbs) {
  // TAMB.INI is the one file named here: no directory is worth remembering.
  dos::NameResolver names(calls, false);
  const std::string name = o.charset ? *o.charset : readable::read_charset_key(names, bbs_dir);
  if (name.empty()) return false;
  if (bbs.open(name)) return true;
  say("unknown character set \"" + name + "\" (" + (o.charset ? "--charset" : bbs_dir + "TAMB.INI") +
      "), message passed on unconverted");
  return false;
}

// Standard input to standard output as it stands.
int copy_through(dos::FileCalls& calls) {
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = calls.read(0, buffer, sizeof buffer);
    if (n == 0) return 0;
    if (n < 0) {
      say("cannot read the message");
      return kTempFail;
    }
    if (!unmime::write_all(calls, 1, std::string_view(buffer, static_cast<std::size_t>(n)))) return kIoError;
  }
}

int run(dos::FileCalls& calls, const unmime::Options& o) {
  std::optional<unmime::ProgramPath> program;
  std::string bbs_dir = o.bbs ? drell::with_separator(*o.bbs, '/') : std::string();
  if (!o.exec.empty()) {
    program = unmime::find_program(calls, o.exec.front(), search_path());
    if (!program) {
      say(o.exec.front() + ": not found");
      return kTempFail;
    }
    if (!o.bbs) bbs_dir = program->bbs_dir;
  }
  const std::vector<std::string> args(o.exec.empty() ? o.exec.end() : o.exec.begin() + 1, o.exec.end());
  auto hand_over = [&]() {
    unmime::run_program(program->path, args);
    say(program->path + ": cannot be run");
    return kTempFail;
  };

  readable::BbsCharset bbs;
  if (!open_charset(calls, o, bbs_dir, bbs)) return program ? hand_over() : copy_through(calls);

  unmime::Input input;
  if (!input.read_all(calls, 0)) {
    say("cannot read the message");
    return kTempFail;
  }
  std::string notes;
  const std::string result = readable::convert_message(input.bytes(), bbs, notes);
  say_notes(notes);
  if (!program) return unmime::write_all(calls, 1, result) ? 0 : kIoError;
  if (!unmime::bytes_as_standard_input(calls, result)) {
    say("cannot make a temporary file for the message");
    return kTempFail;
  }
  return hand_over();
}

}  // namespace

int main(int argc, char** argv) {
  if (drell::answer_info_option(argc, argv, "unmime", kHelp)) return 0;
  std::string error;
  const std::optional<unmime::Options> o = unmime::parse_options(argc, argv, error);
  if (!o) {
    say(error + " (unmime --help)");
    return kUsage;
  }
  dos::SystemFileCalls calls;
  return run(calls, *o);
}
