/*
 * Pins down the packet format from the inside out: the 24-byte header, the texts that open a
 * payload, and the splitting of whole files back into packets. Expected bytes are written out by
 * hand or built by a slow, plain second method, then compared with what the encoder gives; the
 * decoder is run on the same bytes. The splitting tests build their files from the same encoders,
 * so a fault in the header or the texts can show up there too.
 */
#include "common/packet.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "common/packet_reader.h"
#include "tests/support/packet_bytes.h"

namespace {

using drell::tambheader;
using test_support::encoded;

// Takes ints so that NULs and values above 0x7F can be listed as they are; a plain string literal
// would end at its first NUL.
std::string bytes(std::initializer_list<int> list) {
  std::string s;
  for (int b : list) s.push_back(static_cast<char>(b));
  return s;
}

// The post of "x\r\n" to the named subtype GEN, from node 12 to node 1.
tambheader gen_post_header() {
  tambheader h;
  h.tosys = 1;
  h.fromsys = 12;
  h.main_type = drell::kPostNamed;
  h.daten = 0;
  // Matches kGenPayload: 4 for "GEN" and its NUL, 3 for "Hi" and its NUL, 5 each for "Ann" and
  // "Mon" with their line ends, 3 for the body.
  h.length = 20;
  return h;
}

const std::string kGenPayload = bytes({0x47, 0x45, 0x4E, 0x00, 0x48, 0x69, 0x00, 0x41, 0x6E, 0x6E,
                                       0x0D, 0x0A, 0x4D, 0x6F, 0x6E, 0x0D, 0x0A, 0x78, 0x0D, 0x0A});

TEST(Header, PostToANamedSubtypeByteForByte) {
  std::string texts = drell::payload_texts(drell::kPostNamed, "GEN", "Hi", "Ann", "Mon");
  EXPECT_EQ(texts + "x\r\n", kGenPayload);
  tambheader h = gen_post_header();
  h.length = static_cast<std::uint32_t>(texts.size() + 3);
  // The sender 0x0C stands at offset 4, the main type 0x1A at 8 and the length 0x14, which is 20,
  // at 18.
  EXPECT_EQ(encoded(h), bytes({0x01, 0x00, 0x00, 0x00, 0x0C, 0x00, 0x00, 0x00, 0x1A, 0x00, 0x00, 0x00,
                               0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x14, 0x00, 0x00, 0x00, 0x00, 0x00}));
}

TEST(Header, EveryFieldAtItsOffsetLeastSignificantByteFirst) {
  // The values are chosen so that each byte equals its offset plus one: 0x0201 at offset 0 gives
  // 1, 2. A field that is moved, swapped or turned round then fails at the very offset where it
  // went wrong.
  tambheader h;
  h.tosys = 0x0201;
  h.touser = 0x0403;
  h.fromsys = 0x0605;
  h.fromuser = 0x0807;
  h.main_type = 0x0A09;
  h.minor_type = 0x0C0B;
  h.list_len = 0x0E0D;
  h.daten = 0x1211100F;
  h.length = 0x16151413;
  h.method = 0x1817;
  std::string b = encoded(h);
  ASSERT_EQ(b.size(), 24u);
  for (int i = 0; i < 24; ++i) EXPECT_EQ(static_cast<unsigned char>(b[i]), i + 1) << "offset " << i;
  EXPECT_EQ(drell::decode_header(b.data()), h);

  tambheader top;  // high bytes must not be taken as negative
  top.tosys = top.touser = top.fromsys = top.fromuser = top.main_type = 0xFFFF;
  top.minor_type = top.list_len = top.method = 0xFF80;
  top.daten = 0xFFFFFFFF;
  // Were the low byte 0x80 taken as -128 and OR-ed in, it would set the bits above it, and this
  // length would come back as 0xFFFFFF80.
  top.length = 0x80808080;
  EXPECT_EQ(drell::decode_header(encoded(top).data()), top);
}

// The header's bytes as the rule lays them out, byte by byte: each field
// at its offset, least significant byte first.
std::string header_by_bytes(const tambheader& h) {
  std::string b;
  // Shifts out the lowest byte first, so 0x0201 with size 2 gives 01, 02. The order and sizes of
  // the calls below make the offsets; together they come to 24 bytes.
  auto put = [&b](std::uint32_t v, int size) {
    for (int i = 0; i < size; ++i) b.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  put(h.tosys, 2);
  put(h.touser, 2);
  put(h.fromsys, 2);
  put(h.fromuser, 2);
  put(h.main_type, 2);
  put(h.minor_type, 2);
  put(h.list_len, 2);
  put(h.daten, 4);
  put(h.length, 4);
  put(h.method, 2);
  return b;
}

// The fields copied whole where the machine allows give the bytes of the
// rule, and are read back as written, for headers of every value.
TEST(Header, EncodedAsTheRuleLaysItOutForManyHeaders) {
  // A fixed seed gives the same headers on every run, so a failure can be repeated.
  std::mt19937 rng(6);
  for (int i = 0; i < 20000; ++i) {
    tambheader h;
    auto u16 = [&rng] { return static_cast<std::uint16_t>(rng()); };
    h.tosys = u16();
    h.touser = u16();
    h.fromsys = u16();
    h.fromuser = u16();
    h.main_type = u16();
    h.minor_type = u16();
    h.list_len = u16();
    h.daten = static_cast<std::uint32_t>(rng());
    h.length = static_cast<std::uint32_t>(rng());
    h.method = u16();
    const std::string b = encoded(h);
    ASSERT_EQ(b, header_by_bytes(h));
    ASSERT_EQ(drell::decode_header(b.data()), h);
    // Reads from one byte in, across two fields, so get16 must not count on an aligned address.
    // With tosys 0x0201 and touser 0x0403 the bytes are 01 02 03 04, and the value at offset 1 is
    // 0x0302.
    ASSERT_EQ(drell::get16(b.data() + 1),
              static_cast<std::uint16_t>((h.tosys >> 8) | ((h.touser & 0xFF) << 8)));
  }
}

TEST(PayloadTexts, LayoutOfEachMainType) {
  struct {
    std::uint16_t main_type;
    std::string texts;
  } cases[] = {
      {drell::kMailByNumber, std::string("Subj\0From\r\nDate\r\n", 17)},
      {drell::kPostNumbered, std::string("Subj\0From\r\nDate\r\n", 17)},
      {drell::kMailByName, std::string("JOE\0Subj\0From\r\nDate\r\n", 21)},
      {drell::kPostNamed, std::string("JOE\0Subj\0From\r\nDate\r\n", 21)},
  };
  // "JOE" is passed for each type, so the two by-number kinds also show that an addressing text
  // given to them is left out: 17 bytes against 21.
  for (const auto& c : cases) {
    EXPECT_EQ(drell::payload_texts(c.main_type, "JOE", "Subj", "From", "Date"), c.texts) << c.main_type;
  }
  // Empty texts still take their terminators: 1 + 1 + 2 + 2 bytes.
  EXPECT_EQ(drell::payload_texts(drell::kMailByName, "", "", "", ""), std::string("\0\0\r\n\r\n", 6));
}

// The texts equal the parts joined one by one, for every main type and
// many random parts (empty, holding NULs and line ends).
TEST(PayloadTexts, EqualThePartsJoined) {
  std::mt19937 rng(20261222);
  auto part = [&rng] {
    std::string s(rng() % 24, ' ');
    // Seven characters to pick from, the NUL among them; the literal's own terminator at index 7
    // is out of reach.
    for (char& c : s) c = "ab\0\r\nZ "[rng() % 7];
    return s;
  };
  const std::uint16_t types[] = {drell::kMailByNumber, drell::kPostNumbered, drell::kMailByName,
                                 drell::kPostNamed, 0};
  for (int i = 0; i < 5000; ++i) {
    const std::uint16_t type = types[rng() % 5];
    // Drawn into variables in a set order, since the order in which call arguments are evaluated
    // is not fixed, and both sides need the same parts.
    const std::string addressing = part(), subject = part(), sender = part(), date = part();
    std::string joined;
    // The expected side asks has_addressing_text too, so this test checks the joining; which types
    // carry the text is settled by LayoutOfEachMainType.
    if (drell::has_addressing_text(type)) joined += addressing + std::string(1, '\0');
    joined += subject + std::string(1, '\0') + sender + "\r\n" + date + "\r\n";
    ASSERT_EQ(drell::payload_texts(type, addressing, subject, sender, date), joined) << i;
  }
}

// A whole packet: header with the right length, texts, body.
std::string packet(tambheader h, std::string_view addressing, std::string_view body) {
  std::string texts = drell::payload_texts(h.main_type, addressing, "S", "F", "D");
  // Replaces whatever length the caller's header had; h is a copy, so the caller's own stays as it
  // was.
  h.length = static_cast<std::uint32_t>(texts.size() + body.size());
  return encoded(h) + texts + std::string(body);
}

TEST(SplitPackets, WalksWholeFilesAndStopsAtAPartialPacket) {
  tambheader mail;
  mail.main_type = drell::kMailByNumber;
  mail.touser = 5;
  tambheader named;
  named.main_type = drell::kMailByName;
  tambheader post;
  post.main_type = drell::kPostNumbered;
  post.minor_type = 9;
  tambheader gen = gen_post_header();

  std::string a = packet(mail, "", "line\r\n");
  std::string b = packet(named, "JOE SMITH", "");
  std::string c = packet(post, "", "x\r\n");
  std::string d = encoded(gen) + kGenPayload;
  std::string mixed = a + d + b + c;

  // Trailing counts the bytes behind the last whole packet. With d cut by one byte, its 24-byte
  // header is there but only 19 of the 20 payload bytes, so all 43 are trailing. An empty file
  // counts as whole.
  struct {
    const char* name;
    std::string file;
    std::size_t packets;
    bool whole;
    std::size_t trailing;
  } cases[] = {
      {"empty", "", 0, true, 0},
      {"one", d, 1, true, 0},
      {"mixed kinds", mixed, 4, true, 0},
      {"header cut", mixed + encoded(gen).substr(0, 10), 4, false, 10},
      {"payload cut", mixed + d.substr(0, d.size() - 1), 4, false, d.size() - 1},
      {"header only", a + encoded(gen), 1, false, 24},
      {"only packet cut", a.substr(0, a.size() - 1), 0, false, a.size() - 1},
  };
  for (const auto& t : cases) {
    drell::PacketRun run = drell::split_packets(t.file);
    EXPECT_EQ(run.packets.size(), t.packets) << t.name;
    EXPECT_EQ(run.whole, t.whole) << t.name;
    EXPECT_EQ(run.trailing, t.trailing) << t.name;
  }

  drell::PacketRun run = drell::split_packets(mixed);
  ASSERT_EQ(run.packets.size(), 4u);
  // The packets take 38, 44, 42 and 35 bytes, so they start at 0, 38, 82 and 124.
  std::size_t offsets[] = {0, a.size(), a.size() + d.size(), a.size() + d.size() + b.size()};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(run.packets[i].offset, offsets[i]);
    EXPECT_TRUE(run.packets[i].well_formed);
  }
  EXPECT_EQ(run.packets[0].header.touser, 5);
  EXPECT_EQ(run.packets[0].body, "line\r\n");
  EXPECT_EQ(run.packets[1].addressing, "GEN");
  EXPECT_EQ(run.packets[1].subject, "Hi");
  EXPECT_EQ(run.packets[1].sender, "Ann");
  EXPECT_EQ(run.packets[1].date, "Mon");
  EXPECT_EQ(run.packets[1].body, "x\r\n");
  EXPECT_EQ(run.packets[2].addressing, "JOE SMITH");
  EXPECT_EQ(run.packets[2].body, "");
  EXPECT_EQ(run.packets[3].header.minor_type, 9);
  EXPECT_EQ(run.packets[3].addressing, "");
}

TEST(SplitPayload, APayloadThatDoesNotFollowItsLayoutIsMarked) {
  struct {
    std::uint16_t main_type;
    std::string payload;
    bool well_formed;
  } cases[] = {
      {drell::kMailByNumber, std::string("S\0F\r\nD\r\n", 8), true},
      {drell::kMailByNumber, std::string("S\0F\r\nD", 6), false},
      {drell::kMailByNumber, "no nul", false},
      {drell::kPostNamed, std::string("S\0F\r\nD\r\n", 8), false},  // no addressing text
      {drell::kPostNamed, std::string("G\0S\0\r\n\r\n", 8), true},
  };
  // The first and fourth payloads are the same bytes, and the main type alone decides. Read as
  // kPostNamed, "S" is taken for the addressing text, and no second NUL is left to end a subject.
  // The last case has both NULs, and its empty sender and date still have their line ends.
  for (const auto& c : cases) {
    drell::DecodedPacket p;
    // Has to be set before the split, which learns from it whether an addressing text comes first.
    p.header.main_type = c.main_type;
    drell::split_payload(c.payload, p);
    EXPECT_EQ(p.well_formed, c.well_formed) << c.main_type << ' ' << c.payload;
  }
}

}  // namespace
