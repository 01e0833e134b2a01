// post_article: the packets of one staged article, byte for byte, and the
// numbered packet files they go to.
#include <gtest/gtest.h>
#include <unistd.h>

#include "common/fatal.h"
#include "common/packet_reader.h"
#include "platform/binary_file.h"
#include "platform/clock.h"
#include "tests/support/failing_calls.h"
#include "tests/support/packet_bytes.h"
#include "tests/support/test_support.h"
#include "tests/tolvan/tolvan_test_util.h"
#include "tolvan/article_post.h"

namespace {

using test_support::file_exists;
using test_support::read_file;
using test_support::write_file;

class ArticlePost : public ::testing::Test {
 protected:
  void SetUp() override {
    st.path = dir.path();
    gateway.netdir = dir / "net/";
    gateway.tambnode = "1";
    gateway.uucpnode = "12";
    test_support::make_dirs(gateway.netdir);
    article.subject = "Hi";
    article.fromname = "Ann";
    article.datestr = "Mon";
  }

  // Posts `article` with the body `body`; returns what was printed.  A
  // stop of the program leaves its message in `failure`.
  std::string post(const std::string& body, std::string* failure = nullptr) {
    write_file(dir / "TMP0.$$$", body);
    auto tmp = dos::BinaryFile::open_read(test_support::plain_names(), dir / "TMP0.$$$");
    before = dos::now();
    std::string out = test_support::printed([&] {
      try {
        tolvan::post_article(st, *tmp, tmp->size(), article, touched);
      } catch (const drell::FatalError& e) {
        if (failure == nullptr) throw;
        *failure = e.message;
      }
    });
    after = dos::now();
    return out;
  }

  // The packets of a packet file; each `daten` is checked to lie in the
  // run and then zeroed in `bytes`.
  drell::PacketRun packets(const std::string& name, std::string* bytes = nullptr) {
    SCOPED_TRACE(name);
    const std::string file = read_file(gateway.netdir + name);
    std::string zeroed = test_support::undated(file, before, after);
    if (bytes != nullptr) *bytes = zeroed;
    // The split takes the file as it was written, so the returned headers keep their real daten;
    // only the copy in bytes is zeroed.
    return drell::split_packets(file);
  }

  void map(const std::string& text) { write_file(dir / "NEWS.LST", text); }

  test_support::TempDir dir;
  test_support::FailingCalls calls;
  dos::NameResolver names{calls, true};
  tolvan::RunState st{names};
  drell::gateway_rec& gateway = st.gateway;
  tolvan::ArticleHeader article;
  std::int16_t& pkt_num = st.pkt_num;
  tolvan::FlushList touched;
  std::int64_t before = 0, after = 0;
};

TEST_F(ArticlePost, NamedSubtypePacketByteForByte) {
  map("GEN misc.test\n");
  article.newsgroups = {"misc.test"};
  EXPECT_EQ(post("x\r\n"), "Posting to subtype GEN (misc.test)\n");
  std::string bytes;
  packets("P1.NET", &bytes);
  // The bytes as they stand after undated() has zeroed the daten, the one part that differs from
  // run to run.
  const unsigned char expected[] = {0x01, 0x00, 0x00, 0x00, 0x0C, 0x00, 0x00, 0x00, 0x1A, 0x00, 0x00,
                                    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x14, 0x00, 0x00, 0x00,
                                    0x00, 0x00, 0x47, 0x45, 0x4E, 0x00, 0x48, 0x69, 0x00, 0x41, 0x6E,
                                    0x6E, 0x0D, 0x0A, 0x4D, 0x6F, 0x6E, 0x0D, 0x0A, 0x78, 0x0D, 0x0A};
  EXPECT_EQ(bytes, std::string(reinterpret_cast<const char*>(expected), sizeof expected));
  EXPECT_EQ(pkt_num, 1);
  EXPECT_FALSE(touched.empty());
}

TEST_F(ArticlePost, SubtypeTexts) {
  struct SubtypeCase {
    std::string entry;  // the map line's subtype text
    unsigned main_type, minor_type;
    std::string name;  // the named subtype, for main type 26
  };
  // The entry is read as a number from its leading digits and kept to 16 bits: 12ab gives 12, -3
  // gives 65536 - 3 = 65533, and 65537 gives 1. Where the result is 0, as for abc or 65536, the
  // entry's text becomes the name of a type 26 packet instead. So 0 and 00 are two different
  // names.
  const SubtypeCase cases[] = {
      {"42", 3, 42, ""},         {"12ab", 3, 12, ""},   {"-3", 3, 65533, ""},
      {"65537", 3, 1, ""},       {"0", 26, 0, "0"},     {"00", 26, 0, "00"},
      {"65536", 26, 0, "65536"}, {"abc", 26, 0, "abc"}, {"", 26, 0, ""},
  };
  article.newsgroups = {"misc.test"};
  for (const SubtypeCase& c : cases) {
    ::unlink((gateway.netdir + "P1.NET").c_str());
    map(c.entry + " misc.test\n");
    // A numeric subtype is reported by its converted value, so the entry -3 prints as 65533 and
    // 12ab as 12.
    std::string shown = c.main_type == 3 ? std::to_string(c.minor_type) : c.name;
    EXPECT_EQ(post("body\r\n"), "Posting to subtype " + shown + " (misc.test)\n") << c.entry;
    std::string bytes;
    packets("P1.NET", &bytes);
    // A named subtype puts its name and a NUL ahead of the subject; a numeric one travels in the
    // header alone, and the payload starts with the subject.
    std::string payload = (c.main_type == 26 ? c.name + std::string(1, '\0') : "") + "Hi" +
                          std::string(1, '\0') + "Ann\r\nMon\r\nbody\r\n";
    EXPECT_EQ(bytes, tolvan_test::post(1, 12, c.main_type, c.minor_type, payload)) << c.entry;
  }
}

TEST_F(ArticlePost, NoneInAnyCaseIsNotPosted) {
  article.newsgroups = {"misc.test"};
  // Only the first four letters decide, so NoneX is refused just as NONE is. Nothing is printed
  // for such a group either.
  for (const char* entry : {"NONE", "none", "NoneX"}) {
    map(std::string(entry) + " misc.test\n");
    EXPECT_EQ(post("body\r\n"), "") << entry;
    EXPECT_FALSE(file_exists(gateway.netdir + "P1.NET")) << entry;
  }
  EXPECT_TRUE(touched.empty());
}

TEST_F(ArticlePost, FailedLookupRunsTwiceAndPostsNothing) {
  article.newsgroups = {"misc.test"};
  std::string missing =
      "Could not open " + dir.path() + "NEWS.LST, not posting articles from\nnewsgroup misc.test.\n";
  // The lookup is made twice for a group, so its message appears twice. Both failures leave the
  // program running; a missing map is no fatal error here.
  EXPECT_EQ(post("body\r\n"), missing + missing);
  // LONGNAME has 8 characters, one more than a subtype name may have.
  map("LONGNAME misc.test\n");
  std::string too_long = "Subtype LONGNAME has too many characters, must be no more than 7.\n";
  EXPECT_EQ(post("body\r\n"), too_long + too_long);
  EXPECT_FALSE(file_exists(gateway.netdir + "P1.NET"));
}

TEST_F(ArticlePost, EveryGroupGetsTheWholeBody) {
  map("5 comp.a\nGEN misc.b\n");
  // The unmapped group stands in the middle to show that it prints nothing, gets no packet and
  // does not keep the group after it from being posted.
  article.newsgroups = {"comp.a", "rec.unmapped", "misc.b"};
  // The sizes lie on and beside multiples of 512, with the empty body and a large one at the ends.
  // The second packet shows that the body is read again from its start for each group.
  for (std::size_t size : {0u, 511u, 512u, 513u, 1024u, 32000u}) {
    ::unlink((gateway.netdir + "P1.NET").c_str());
    std::string body;
    for (std::size_t i = 0; i < size; ++i) body.push_back(static_cast<char>('a' + i % 26));
    EXPECT_EQ(post(body), "Posting to subtype 5 (comp.a)\nPosting to subtype GEN (misc.b)\n");
    auto run = packets("P1.NET");
    ASSERT_EQ(run.packets.size(), 2u) << size;
    for (const auto& p : run.packets) {
      EXPECT_EQ(p.body, body) << size;
      EXPECT_EQ(p.subject, "Hi");
      // One article carries one time in all its packets, even if the clock moves between two
      // groups.
      EXPECT_EQ(p.header.daten, run.packets[0].header.daten);
    }
    // The subject Hi takes 2 bytes and its NUL 1, and the name and date lines take 5 each with CR
    // LF. With a body of 512 bytes that makes 525; the second packet has 4 more for GEN and its
    // NUL, 529.
    EXPECT_EQ(run.packets[0].header.length, 2 + 1 + 5 + 5 + size);
    EXPECT_EQ(run.packets[1].header.length, 2 + 1 + 5 + 5 + 4 + size);
  }
}

TEST_F(ArticlePost, NoNewsgroupsNoPacket) {
  map("5 comp.a\n");
  EXPECT_EQ(post("body\r\n"), "");
  // Not even an empty packet file is created when there is nothing to post.
  EXPECT_TRUE(test_support::list_dir(gateway.netdir).empty());
}

TEST_F(ArticlePost, PacketFileRollOver) {
  map("5 comp.a\n6 comp.b\n");
  article.newsgroups = {"comp.a", "comp.b"};
  std::string full(100000, 'F');
  // Exactly 100000 bytes: still used, and now larger, so the second packet
  // moves on to P2.NET, which is created.
  write_file(gateway.netdir + "P1.NET", full);
  post("body\r\n");
  EXPECT_EQ(pkt_num, 2);
  std::string p1 = read_file(gateway.netdir + "P1.NET");
  EXPECT_EQ(p1.substr(0, full.size()), full);
  // The bytes that filled the file are no packets, so they are cut off before the split.
  EXPECT_EQ(drell::split_packets(p1.substr(full.size())).packets.size(), 1u);
  EXPECT_EQ(packets("P2.NET").packets.size(), 1u);

  // One byte more than 100000: passed over.  The number never goes back.
  write_file(gateway.netdir + "P2.NET", full + "F");
  write_file(gateway.netdir + "P3.NET", full + "F");
  article.newsgroups = {"comp.a"};
  post("body\r\n");
  // The search starts at 2, where the first article left it, passes 2 and 3 at 100001 bytes each,
  // and stops at 4, which does not exist yet.
  EXPECT_EQ(pkt_num, 4);
  EXPECT_EQ(read_file(gateway.netdir + "P2.NET").size(), 100001u);
  EXPECT_EQ(packets("P4.NET").packets.size(), 1u);
}

TEST_F(ArticlePost, NumberHoldsForTheNextGateway) {
  map("5 comp.a\n");
  article.newsgroups = {"comp.a"};
  pkt_num = 3;
  // P1.NET is empty and has room, but the search begins at pkt_num and does not look at lower
  // numbers, so the file stays empty.
  write_file(gateway.netdir + "P1.NET", "");
  post("body\r\n");
  EXPECT_EQ(read_file(gateway.netdir + "P1.NET"), "");
  EXPECT_EQ(packets("P3.NET").packets.size(), 1u);
}

TEST_F(ArticlePost, PacketFileThatCannotBeOpened) {
  map("5 comp.a\n");
  article.newsgroups = {"comp.a"};
  gateway.netdir = dir / "missing/";
  std::string message;
  EXPECT_EQ(post("body\r\n", &message), "Posting to subtype 5 (comp.a)\n");
  // The message names LOCAL.NET whichever packet file was to be opened, and the posting line has
  // been printed by then.
  EXPECT_EQ(message, "Could not open LOCAL.NET in directory " + gateway.netdir + " Exiting\n");
}

// The BBS collects P1.NET between two articles of one batch: the packets of
// both are flushed through the descriptors that wrote them, and the batch
// is done.
TEST_F(ArticlePost, CollectedPacketFileIsFlushedThroughItsDescriptor) {
  map("5 comp.a\n");
  article.newsgroups = {"comp.a"};
  post("one\r\n");
  // The rename leaves the open file and its packet intact under another name, so the second post()
  // has to create a new P1.NET.
  ASSERT_EQ(::rename((gateway.netdir + "P1.NET").c_str(), (dir / "collected").c_str()), 0);
  post("two\r\n");
  ::unlink((gateway.netdir + "P1.NET").c_str());  // collected again, by deletion
  std::string failed;
  EXPECT_TRUE(touched.flush_all(failed)) << failed;
  // One packet here means that the second article did not follow the old descriptor into the
  // collected file.
  EXPECT_EQ(drell::split_packets(read_file(dir / "collected")).packets.size(), 1u);
  EXPECT_FALSE(file_exists(gateway.netdir + "P1.NET"));
}

// Bodies of every size up to the limit go into the packet whole.
TEST_F(ArticlePost, TheWholeBodyGoesIntoThePacket) {
  map("5 comp.a\n");
  article.newsgroups = {"comp.a"};
  for (std::size_t size : {0u, 1u, 2000u, 32000u}) {
    std::string body;
    for (std::size_t i = 0; i < size; ++i) body.push_back(static_cast<char>('a' + i % 26));
    ::unlink((gateway.netdir + "P1.NET").c_str());
    post(body);
    auto run = packets("P1.NET");
    ASSERT_EQ(run.packets.size(), 1u) << size;
    EXPECT_EQ(run.packets[0].body, body) << size;
  }
}

}  // namespace
