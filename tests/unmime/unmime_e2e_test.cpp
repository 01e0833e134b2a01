// unmime run for real: in front of a program in a BBS directory, and on
// its own.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_support.h"

namespace {

using test_support::RunOptions;
using test_support::RunResult;
using test_support::TempDir;

// Covers both encoded-word forms in the header and a quoted-printable body. The en dash and the
// euro sign at its end have no place in CP437.
const std::string kMessage =
    "From: =?UTF-8?Q?J=C3=BCrgen?= <j@example.de>\r\n"
    "To: user@bbs.example\r\n"
    "Subject: =?UTF-8?B?R3LDvMOfZQ==?=\r\n"
    "MIME-Version: 1.0\r\n"
    "Content-Type: text/plain; charset=utf-8\r\n"
    "Content-Transfer-Encoding: quoted-printable\r\n"
    "\r\n"
    "Caf=C3=A9 =E2=80=93 5 =E2=82=AC\r\n";

// What kMessage must become: CRLF turns into LF, the two headers describe the new body, the en
// dash is written "-" and the euro sign "EUR". The Subject literal is split before its "e" because
// a hex escape takes every hex digit that follows, and \xe1e would be one escape.
const std::string kConverted =
    "From: J\x81rgen <j@example.de>\n"
    "To: user@bbs.example\n"
    "Subject: Gr\x81\xe1"
    "e\n"
    "MIME-Version: 1.0\n"
    "Content-Type: text/plain; charset=CP437\n"
    "Content-Transfer-Encoding: 8bit\n"
    "\n"
    "Caf\x82 - 5 EUR\n";

// A BBS directory with a program "deliver" that keeps its standard input,
// its argv[0] and its arguments, and exits with the status in a file.
class Bbs {
 public:
  // An empty `ini` leaves the directory without a TAMB.INI, which differs from a file lacking the
  // key. The script writes its records beside itself by way of $0, so it has to be started by a
  // path that leads to this directory.
  explicit Bbs(const std::string& ini, int status = 0) {
    if (!ini.empty()) test_support::write_file(dir_ / "TAMB.INI", ini);
    test_support::write_file(dir_ / "deliver",
                             "#!/bin/sh\ncat > \"$(dirname \"$0\")/got\"\n"
                             "printf '%s\\n' \"$0\" \"$@\" > \"$(dirname \"$0\")/argv\"\nexit " +
                                 std::to_string(status) + "\n");
    // The script can't be executed without this mode.
    chmod((dir_ / "deliver").c_str(), 0755);
  }
  const TempDir& dir() const { return dir_; }
  std::string got() const { return test_support::read_file(dir_ / "got"); }
  std::string argv() const { return test_support::read_file(dir_ / "argv"); }

 private:
  TempDir dir_;
};

// Runs the real binary with `input` on its standard input. Callers that narrow PATH through `env`
// must keep the system directories if the script is to run, as it calls cat and dirname.
RunResult unmime(const std::vector<std::string>& args, const std::string& input,
                 const std::vector<std::string>& env = {}) {
  RunOptions o;
  o.argv0 = UNMIME_BIN;
  o.args = args;
  o.input = input;
  o.env = env;
  o.timeout_seconds = 60;
  return test_support::run_program(UNMIME_BIN, o);
}

TEST(UnmimeExec, WithoutTheKeyTheMessageGoesOnByteForByte) {
  // Bytes that text handling tends to spoil: NUL, 0x1A, 0xFF, a doubled CR and a last line without
  // an end. The length 6 keeps the leading NUL from ending the string.
  const std::string odd = kMessage + std::string("\0\x1a\xff\r\r\n", 6) + "no end";
  // No file, no key, a key without a value, and the key in another section all count as no
  // character set.
  for (const std::string ini :
       {"", "[DRELL]\nLOGFILE=Y\n", "[DRELL]\nCHARSET=\n", "[OTHER]\nCHARSET=CP437\n"}) {
    Bbs bbs(ini);
    const RunResult r = unmime({"--exec", bbs.dir() / "deliver", "-d", "a@b"}, odd);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(bbs.got(), odd) << ini;
    // The slash binds before the comparison, so the expected text is the script's full path
    // followed by its arguments, one per line.
    EXPECT_EQ(bbs.argv(), bbs.dir() / "deliver\n-d\na@b\n");
  }
}

TEST(UnmimeExec, WithTheKeyTheProgramGetsTheConvertedMessage) {
  // The file has CRLF line ends, a line without "=", the key in small letters and blanks around
  // the "="; none of these may hide the setting.
  Bbs bbs("[DRELL]\r\nGATEWAY x y z 1 2\r\ncharset = CP437\r\n");
  const RunResult r = unmime({"--exec", bbs.dir() / "deliver", "-d", "a@b"}, kMessage);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(bbs.got(), kConverted);
}

TEST(UnmimeExec, ExitStatusIsTheProgramsOwn) {
  // Each status is tried with and without conversion, as both ways must hand it on. 75 is also
  // what unmime returns itself when the program can't be run, so the two can't be told apart by
  // the status alone.
  for (int status : {0, 1, 67, 75}) {
    Bbs bbs("[DRELL]\nCHARSET=CP437\n", status);
    EXPECT_EQ(unmime({"--exec", bbs.dir() / "deliver"}, kMessage).status, status);
    Bbs plain("", status);
    EXPECT_EQ(unmime({"--exec", plain.dir() / "deliver"}, kMessage).status, status);
  }
}

TEST(UnmimeExec, ProgramThatCannotBeRunIs75) {
  Bbs bbs("[DRELL]\nCHARSET=CP437\n");
  RunResult r = unmime({"--exec", bbs.dir() / "missing"}, kMessage);
  EXPECT_EQ(r.status, 75);
  EXPECT_EQ(r.err, "unmime: " + bbs.dir() / "missing: cannot be run\n");
  // This file exists but has no #! line and is given no execute mode, so it is found and still
  // can't be started.
  test_support::write_file(bbs.dir() / "plain", "not a program\n");
  r = unmime({"--exec", bbs.dir() / "plain"}, kMessage);
  EXPECT_EQ(r.status, 75);
  // A name without a slash is looked for in PATH. PATH holds just this directory, so nothing
  // installed on the host can match, and the message says "not found" where a path says "cannot be
  // run".
  r = unmime({"--exec", "no-such-program-here"}, kMessage, {"PATH=" + bbs.dir().path()});
  EXPECT_EQ(r.status, 75);
  EXPECT_EQ(r.err, "unmime: no-such-program-here: not found\n");
}

TEST(UnmimeExec, ProgramFoundInPathGivesTheBbsDirectory) {
  Bbs bbs("[DRELL]\nCHARSET=CP437\n");
  TempDir other;
  // An empty directory comes first, so the search must go on past it. The system directories at
  // the end are for the script's own cat and dirname.
  const RunResult r = unmime({"--exec", "deliver", "-d", "x"}, kMessage,
                             {"PATH=" + other.path() + ":" + bbs.dir().path() + ":/usr/bin:/bin"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(bbs.got(), kConverted);
  // The program is started by the path it was found at, so that it finds
  // the same directory as its own.
  EXPECT_EQ(bbs.argv(), bbs.dir() / "deliver\n-d\nx\n");
}

TEST(UnmimeExec, UnknownCharsetIsSaidAndTheMessageGoesOnUnconverted) {
  Bbs bbs("[DRELL]\nCHARSET=CP4370\n");
  // A bad setting must not hold up mail: the program still runs, its status is passed on and the
  // complaint names the file to correct.
  const RunResult r = unmime({"--exec", bbs.dir() / "deliver"}, kMessage);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "unmime: unknown character set \"CP4370\" (" + bbs.dir() / "TAMB.INI" +
                       "), message passed on unconverted\n");
  EXPECT_EQ(bbs.got(), kMessage);
}

TEST(UnmimeExec, NotesOfTheConversionGoToStandardError) {
  Bbs bbs("[DRELL]\nCHARSET=CP437\n");
  const RunResult r =
      unmime({"--exec", bbs.dir() / "deliver"}, "Content-Type: text/plain; charset=x-no\n\n\x93\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "unmime: unknown character set \"x-no\", read as windows-1252\n");
  // Read as windows-1252, 0x93 is a left curly quote, which CP437 lacks, so it becomes a plain
  // one. The three bytes compared are the end of the blank line, the quote and the last newline.
  EXPECT_EQ(bbs.got().substr(bbs.got().size() - 3), "\n\"\n");
}

TEST(UnmimeAlone, AMessageCannotFloodStandardError) {
  // Every encoded-word in a set of its own that iconv does not know: a few
  // lines are said, then that more were left out.
  std::string subject = "Subject:";
  // The sets are named x-0 to x-19999, all different, so leaving out repeated notes would not be
  // enough to keep the output short.
  for (int i = 0; i < 20000; ++i) subject += " =?x-" + std::to_string(i) + "?Q?a?=";
  const RunResult r = unmime({"--charset", "CP437"}, subject + "\n\nbody\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err.rfind("unmime: unknown character set \"x-0\", read as windows-1252\n", 0), 0u);
  // The limit covers all notes together; at one line for each word there would be far more than
  // 4096 bytes.
  EXPECT_LT(r.err.size(), 4096u);
  const std::string more = "unmime: more notes about this message left out\n";
  EXPECT_EQ(r.err.substr(r.err.size() - more.size()), more);
  // The blanks between neighbouring encoded-words are dropped in decoding, so the letters join up.
  EXPECT_EQ(r.out.rfind("Subject: aaaa", 0), 0u);
}

TEST(UnmimeAlone, WritesTheResultToStandardOutput) {
  RunResult r = unmime({"--charset", "CP437"}, kMessage);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kConverted);
  Bbs bbs("[DRELL]\nCHARSET=CP437\n");
  r = unmime({"--bbs", bbs.dir().path()}, kMessage);
  EXPECT_EQ(r.out, kConverted);
  // The same directory with the last character of its path, the closing slash, cut off: TAMB.INI
  // must be found either way.
  r = unmime({"--bbs", bbs.dir().path().substr(0, bbs.dir().path().size() - 1)}, kMessage);
  EXPECT_EQ(r.out, kConverted);
  // No key: the message as it came.
  Bbs none("[DRELL]\n");
  r = unmime({"--bbs", none.dir().path()}, kMessage);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kMessage);
  // An unknown set on the command line is treated like one from TAMB.INI, except that the note
  // names --charset as its source.
  r = unmime({"--charset", "NO-SUCH"}, kMessage);
  EXPECT_EQ(r.out, kMessage);
  EXPECT_EQ(r.err, "unmime: unknown character set \"NO-SUCH\" (--charset), message passed on unconverted\n");
  // --charset before --exec: TAMB.INI is not read.
  r = unmime({"--charset", "UTF-8", "--exec", none.dir() / "deliver"}, "Subject: =?UTF-8?Q?=C3=A9?=\n\n");
  EXPECT_EQ(none.got(),
            "Subject: \xc3\xa9\nMIME-Version: 1.0\nContent-Type: text/plain; charset=UTF-8\n"
            "Content-Transfer-Encoding: 8bit\n\n");
}

TEST(UnmimeAlone, CommandLine) {
  // No arguments, options without their value, an unknown option, --charset together with --bbs,
  // and a stray word. The message is supplied each time, and none of it may reach standard output.
  for (const std::vector<std::string>& args : std::initializer_list<std::vector<std::string>>{
           {}, {"--exec"}, {"--charset"}, {"--bogus"}, {"--charset", "CP437", "--bbs", "/"}, {"x"}}) {
    const RunResult r = unmime(args, kMessage);
    EXPECT_EQ(r.status, 64);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("(unmime --help)"), std::string::npos) << r.err;
  }
  RunResult r = unmime({"--version"}, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("unmime (DRELL) ", 0), 0u);
  r = unmime({"--help"}, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("Usage: unmime --exec PROGRAM", 0), 0u);
}

}  // namespace

// A large forwarded message nested many levels deep is held once, not once
// per level: under a limit of a few times its size it is still converted.
TEST(UnmimeAlone, DeeplyForwardedMessageIsNotCopiedAtEachLevel) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's shadow memory does not fit under an address-space limit";
#else
  std::string line(70, 'x');
  line += '\n';
  std::string body;
  // A line is 71 bytes, so 147686 of them make 10485706 bytes, just under 10 MiB.
  for (std::size_t n = 0; n < 10 * 1024 * 1024 / line.size(); ++n) body += line;
  std::string message = "Subject: innermost\n\n" + body;
  // Builds from the inside out, each round putting one more message/rfc822 header in front. The
  // last one joins "Subject: top" below to form the outermost header.
  for (int level = 0; level < 30; ++level) message = "Content-Type: message/rfc822\n\n" + message;
  RunOptions o;
  o.argv0 = UNMIME_BIN;
  o.args = {"--charset", "CP437"};
  o.input = "Subject: top\n" + message;
  // One copy of the body for each of the 30 levels would need about 300 MiB, more than this limit,
  // while a few copies fit easily.
  o.memory_limit = 256LL * 1024 * 1024;
  o.timeout_seconds = 120;
  const RunResult r = test_support::run_program(UNMIME_BIN, o);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  // Checks the outermost header and the first two levels; each level adds its own separator line.
  const std::string head =
      "Subject: top\nMIME-Version: 1.0\nContent-Type: text/plain; charset=CP437\n"
      "Content-Transfer-Encoding: 8bit\n\n----- Forwarded message -----\n\n----- Forwarded message -----\n";
  EXPECT_EQ(r.out.substr(0, head.size()), head);
  const std::string tail = "Subject: innermost\n\n" + line + line;
  EXPECT_NE(r.out.find(tail), std::string::npos);
  // 20 is the length of "Subject: innermost" with its two newlines. What follows must be exactly
  // as long as the body, so no line was lost and nothing was added after it.
  EXPECT_EQ(r.out.size() - r.out.find(tail) - 20, body.size());
#endif
}
