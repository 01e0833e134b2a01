// The drop program run for real with the CHARSET key in TAMB.INI: each
// article of a batch converted for the BBS before it is spooled, the
// "#! rnews" counts rewritten, and without the key every byte as it came.
#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/newsdrop/drop_e2e.h"
#include "tests/support/test_support.h"

namespace {

using namespace newsdrop_test;

// The mail as a news article: a text part in quoted-printable
// UTF-8 beside an HTML part in base64, Subject and From encoded.
const std::string kAlternative =
    "From: =?UTF-8?Q?J=C3=BCrgen_M=C3=BCller?= <jm@example.de>\n"
    "Newsgroups: comp.a\n"
    "Subject: =?UTF-8?B?R3LDvMOfZSBhdXMgTcO8bmNoZW4g4oCTIFRyZWZmZW4/?=\n"
    "Date: Mon, 4 Jan 2027 10:00:00 +0100\n"
    "MIME-Version: 1.0\n"
    "Content-Type: multipart/alternative; boundary=\"b1\"\n"
    "\n"
    "--b1\n"
    "Content-Type: text/plain; charset=UTF-8\n"
    "Content-Transfer-Encoding: quoted-printable\n"
    "\n"
    "wir treffen uns am Montag =E2=80=93 =E2=80=9Eim Caf=C3=A9=E2=80=9C um 10 Uhr.\n"
    "--b1\n"
    "Content-Type: text/html; charset=UTF-8\n"
    "Content-Transfer-Encoding: base64\n"
    "\n"
    "PHA+d2lyIHRyZWZmZW4gdW5zPC9wPgo=\n"
    "--b1--\n";
// glibc transliterates the low double quote as two commas.
const std::string kAlternativeCp437 =
    "From: J\x81rgen M\x81ller <jm@example.de>\n"
    "Newsgroups: comp.a\n"
    "Subject: Gr\x81\xe1"
    "e aus M\x81nchen - Treffen?\n"
    "Date: Mon, 4 Jan 2027 10:00:00 +0100\n"
    "MIME-Version: 1.0\n"
    "Content-Type: text/plain; charset=CP437\n"
    "Content-Transfer-Encoding: 8bit\n"
    "\n"
    "wir treffen uns am Montag - ,,im Caf\x82\" um 10 Uhr.\n";

// An HTML-only article, with CR LF line ends.
const std::string kHtml =
    "From: ann@far\r\n"
    "Newsgroups: misc.b\r\n"
    "Subject: Men\xc3\xbc\r\n"
    "Content-Type: text/html; charset=ISO-8859-1\r\n"
    "\r\n"
    "<ul><li>K\xe4se</li><li>Kuchen</li></ul>\r\n";
const std::string kHtmlCp437 =
    "From: ann@far\n"
    "Newsgroups: misc.b\n"
    "Subject: Men\x81\n"
    "MIME-Version: 1.0\n"
    "Content-Type: text/plain; charset=CP437\n"
    "Content-Transfer-Encoding: 8bit\n"
    "\n"
    "- K\x84se\n"
    "- Kuchen\n";

// Plain news without any MIME line.
const std::string kPlain = "From: bob@hub\nNewsgroups: comp.a\nSubject: plain\n\njust text\n";
const std::string kPlainCp437 =
    "From: bob@hub\nNewsgroups: comp.a\nSubject: plain\n"
    "MIME-Version: 1.0\nContent-Type: text/plain; charset=CP437\nContent-Transfer-Encoding: 8bit\n"
    "\njust text\n";

const std::string kBatch = framed(kAlternative) + framed(kHtml) + framed(kPlain);

class ReadableDrop : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const auto& d : {spool, cwd}) test_support::make_dirs(d);
    set_key("CHARSET=CP437\r\n");
  }

  void set_key(const std::string& lines) {
    write_file(prog + "TAMB.INI",
               "[DRELL]\r\n" + lines + "GATEWAY news.example " + net + " " + spool + " 1 12\r\n");
  }

  // `plain`: "1" or "" (DRELL_PLAIN given, converted in one thread or not),
  // or nullptr (the environment of the suite's run).
  // `memory_limit`: the address space the run may take, as RLIMIT_AS.
  test_support::RunResult run(const std::string& input, const char* plain = nullptr,
                              long long memory_limit = -1) {
    test_support::RunOptions o;
    o.memory_limit = memory_limit;
    if (plain != nullptr) o.env = {std::string("DRELL_PLAIN=") + plain};
    o.argv0 = dir / "elsewhere/rnews";
    o.input = input;
    o.cwd = cwd;
    o.args = {"--bbs", prog, "--min-free", "0"};
    o.timeout_seconds = 120;
    return test_support::run_program(NEWSDROP_BIN, o);
  }

  // The one data file in the spool, taken away.
  std::string spooled() {
    std::string bytes = newsdrop_test::spooled(spool);
    for (const auto& name : list_dir(spool)) ::unlink((spool + name).c_str());
    return bytes;
  }

  test_support::TempDir dir;
  std::string prog = dir / "bbs/";
  std::string spool = dir / "spool/";
  std::string net = dir / "net/";
  std::string cwd = dir / "cwd/";
};

#ifdef DRELL_MIME_BUILT

TEST_F(ReadableDrop, EveryArticleOfAGzipBatchIsConvertedAndRecounted) {
  for (const std::string& input : {"#! gunbatch\n" + packed(kBatch, Packing::kGzip), kBatch}) {
    auto r = run(input);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(spooled(), framed(kAlternativeCp437) + framed(kHtmlCp437) + framed(kPlainCp437));
  }
}

TEST_F(ReadableDrop, ABareArticleIsConvertedAndFramedByItsNewSize) {
  for (const std::string& input : {kAlternative, packed(kAlternative, Packing::kBzip2)}) {
    auto r = run(input);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(spooled(), framed(kAlternativeCp437));
  }
}

TEST_F(ReadableDrop, TheKeyIsReadAsTheSectionsOtherKeys) {
  // The key in any letter case, the value as TAMB.INI spells it, the last
  // line winning.
  set_key("charset = cp850\r\nCHARSET ISO-8859-1\r\n");
  auto r = run(framed(kPlain));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(spooled(),
            framed("From: bob@hub\nNewsgroups: comp.a\nSubject: plain\nMIME-Version: 1.0\n"
                   "Content-Type: text/plain; charset=ISO-8859-1\nContent-Transfer-Encoding: 8bit\n"
                   "\njust text\n"));
}

TEST_F(ReadableDrop, ANoteAboutAnArticleNamesItAndTheDropGoesOn) {
  const std::string odd =
      "From: c@d\nNewsgroups: comp.a\nSubject: s\nContent-Type: text/plain; charset=x-no-such-set\n\n"
      "caf\xe9\n";
  auto r = run(framed(kPlain) + framed(odd));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err.rfind("newsdrop: article 2: ", 0), 0u) << r.err;
  EXPECT_NE(r.err.find("x-no-such-set"), std::string::npos) << r.err;
  EXPECT_EQ(spooled(), framed(kPlainCp437) +
                           framed("From: c@d\nNewsgroups: comp.a\nSubject: s\nMIME-Version: 1.0\n"
                                  "Content-Type: text/plain; charset=CP437\nContent-Transfer-Encoding: 8bit\n"
                                  "\ncaf\x82\n"));
}

// The notes of a drop as "article N: SET" lines, in the order said; a
// line that is no such note comes back whole.
std::string notes_said(const std::string& err) {
  std::string said;
  for (std::size_t at = 0; at < err.size();) {
    const std::size_t lf = err.find('\n', at);
    const std::string line = err.substr(at, lf - at);
    const std::size_t set = line.find("x-unknown-");
    if (line.rfind("newsdrop: article ", 0) != 0 || set == std::string::npos) return said + line + "\n";
    said += line.substr(10, line.find(':', 10) - 10) + ": " +
            line.substr(set, line.find_first_of("\" ,", set) - set) + "\n";
    at = lf == std::string::npos ? err.size() : lf + 1;
  }
  return said;
}

TEST_F(ReadableDrop, ManyArticlesKeepTheirOrderAndTheirNumbers) {
  // Converted a few at a time on several threads, or one after the other
  // where DRELL_PLAIN asks, they are spooled in the order they came, and a
  // note names the article by its place.
  std::string batch, expected, notes;
  for (int i = 1; i <= 20000; ++i) {
    const std::string n = std::to_string(i);
    const std::string type = i % 4999 == 0 ? "Content-Type: text/plain; charset=x-unknown-" + n + "\n" : "";
    batch += framed("From: bob@hub\nNewsgroups: comp.a\nSubject: " + n + "\n" + type + "\nbody " + n + "\n");
    expected += framed("From: bob@hub\nNewsgroups: comp.a\nSubject: " + n +
                       "\nMIME-Version: 1.0\nContent-Type: text/plain; charset=CP437\n"
                       "Content-Transfer-Encoding: 8bit\n\nbody " +
                       n + "\n");
    if (!type.empty()) notes += "article " + n + ": x-unknown-" + n + "\n";
  }
  for (const char* plain : {"", "1"}) {
    SCOPED_TRACE(std::string("DRELL_PLAIN=") + plain);
    auto r = run("#! gunbatch\n" + packed(batch, Packing::kGzip), plain);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(spooled() == expected);
    EXPECT_EQ(notes_said(r.err), notes);
  }
}

TEST_F(ReadableDrop, AnArticleOverTheLimitIsSpooledAsItCame) {
  // 64 MiB and one byte: held whole it would be the batch's counts that
  // chose the drop's memory.
  const std::string big =
      "From: a@b\nNewsgroups: comp.a\n\n" + std::string(64 * 1024 * 1024 - 30, 'x') + "\n";
  ASSERT_EQ(big.size(), 64u * 1024 * 1024 + 1);
  const std::string batch = framed(kPlain) + framed(big) + framed(kPlain);
  auto r = run("#! gunbatch\n" + packed(batch, Packing::kGzip));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(spooled() == framed(kPlainCp437) + framed(big) + framed(kPlainCp437));
}

TEST_F(ReadableDrop, ABatchTheCountsDoNotFrameIsNotSpooled) {
  const std::string batch = framed(kPlain) + framed(kAlternative);
  const std::string cases[] = {
      batch.substr(0, batch.size() - 5),           // cut inside its last article
      batch + "#! rnews",                          // cut inside an rnews line
      framed(kPlain) + "junk\n" + framed(kPlain),  // no rnews line where the counts put one
  };
  for (const auto& input : cases) {
    auto r = run("#! gunbatch\n" + packed(input, Packing::kGzip));
    EXPECT_EQ(r.status, 75);
    EXPECT_EQ(r.err.rfind("newsdrop: The unpacked batch ", 0), 0u) << r.err;
    EXPECT_TRUE(list_dir(spool).empty()) << ::testing::PrintToString(list_dir(spool));
  }
}

TEST_F(ReadableDrop, DamagedDataFailsAsItDoesWithoutTheKey) {
  // A cut or damaged gzip stream stops the drop with the same message and
  // status as without the key, and nothing is spooled.
  std::string big;
  for (int i = 0; i < 3000; ++i) big += framed(kAlternative);
  const std::string gz = packed(big, Packing::kGzip);
  std::string flipped = gz;
  flipped[gz.size() / 2] ^= 0x55;
  for (const std::string& input : {gz.substr(0, gz.size() - 9), gz.substr(0, gz.size() / 2), flipped}) {
    set_key("");
    const auto without = run("#! gunbatch\n" + input);
    set_key("CHARSET=CP437\r\n");
    const auto with = run("#! gunbatch\n" + input);
    EXPECT_EQ(without.status, 75);
    EXPECT_EQ(with.status, 75);
    EXPECT_EQ(with.err, without.err);
    EXPECT_TRUE(list_dir(spool).empty()) << ::testing::PrintToString(list_dir(spool));
  }
}

// Memory that runs out while a large article is read or converted, in the
// reading thread, in a worker, or when the workers are started (each limit
// below reaches one), is a failure like any other: status 75 and nothing
// left in the spool (or the batch spooled whole), never an abort.
TEST_F(ReadableDrop, MemoryRunningOutLeavesTheBatchForALaterTry) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's shadow memory does not fit under an address-space limit";
#else
  std::string article = "From: a@b\nNewsgroups: comp.a\nSubject: big\n\n";
  const std::string line = std::string(70, 'y') + "\n";
  while (article.size() < 40 * 1024 * 1024) article += line;
  const std::string batch = framed(article);
  const std::string converted =
      "From: a@b\nNewsgroups: comp.a\nSubject: big\nMIME-Version: 1.0\n"
      "Content-Type: text/plain; charset=CP437\nContent-Transfer-Encoding: 8bit\n" +
      article.substr(article.find("\n\n") + 1);
  for (const long long megabytes : {80, 150, 200}) {
    for (const char* plain : {"", "1"}) {
      SCOPED_TRACE(std::to_string(megabytes) + " MB, DRELL_PLAIN=" + plain);
      auto r = run(batch, plain, megabytes * 1024 * 1024);
      if (r.status == 0) {
        const std::string got = spooled();
        EXPECT_TRUE(got == framed(article) || got == framed(converted)) << r.err;
        continue;
      }
      EXPECT_EQ(r.status, 75) << r.err;
      EXPECT_EQ(r.err, "newsdrop: out of memory, batch left for a later try\n");
      EXPECT_EQ(list_dir(spool), Strings{});
      for (const auto& name : list_dir(spool)) ::unlink((spool + name).c_str());
    }
  }
#endif
}

TEST_F(ReadableDrop, AnUnknownSetIsSaidAndTheBatchSpooledAsItCame) {
  set_key("CHARSET=NO-SUCH-SET\r\n");
  auto r = run("#! gunbatch\n" + packed(kBatch, Packing::kGzip));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "newsdrop: unknown character set \"NO-SUCH-SET\" in the CHARSET key of " + prog +
                       "TAMB.INI, batch spooled unconverted\n");
  EXPECT_EQ(spooled(), kBatch);
}

#else

TEST_F(ReadableDrop, ABuildWithoutTheMimeLibrariesSaysSoAndSpoolsAsItCame) {
  auto r = run("#! gunbatch\n" + packed(kBatch, Packing::kGzip));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err,
            "newsdrop: built without the MIME conversion, batch spooled unconverted (CHARSET=CP437 in " +
                prog + "TAMB.INI)\n");
  EXPECT_EQ(spooled(), kBatch);
}

#endif

TEST_F(ReadableDrop, WithoutTheKeyEveryByteAsItCame) {
  for (const std::string& lines :
       {std::string(), std::string("CHARSET=\r\n"), std::string("CHARSET=CP437\r\nCHARSET =\r\n"),
        std::string("CHARSETS=CP437\r\n")}) {
    SCOPED_TRACE(lines);
    set_key(lines);
    auto r = run("#! gunbatch\n" + packed(kBatch, Packing::kGzip));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(spooled(), kBatch);
    r = run(kHtml);
    EXPECT_EQ(spooled(), framed(kHtml));
  }
}

}  // namespace
