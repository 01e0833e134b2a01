/*
 * Checks dos::BinaryFile on real files in temporary directories: opening by a DOS name, reads that
 * move a position, scratch files without a name, and several files open at once. The tests that
 * change TMPDIR put it back before they assert anything, since the variable belongs to the whole
 * process and a failed ASSERT leaves the test at once.
 */
#include "platform/binary_file.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/failing_calls.h"
#include "tests/support/test_support.h"

namespace {

using test_support::list_dir;
using test_support::make_dirs;
using test_support::TempDir;
using test_support::write_file;

TEST(BinaryFile, ReadsByteForByteByDosName) {
  TempDir dir;
  // The literal is split because \xff would otherwise take the "e" of "end" as another hex digit.
  // The length is given because the text holds a zero byte: 5 bytes and then 4 make 9.
  const std::string bytes(
      "\r\n\x1a\0\xff"
      "end\r",
      9);
  write_file(dir / "bbs/config.dat", bytes);
  auto f = dos::BinaryFile::open_read(test_support::plain_names(), dir / "BBS\\CONFIG.DAT");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->size(), 9);
  char buf[16];
  EXPECT_EQ(f->read(buf, 4), 4);
  EXPECT_EQ(f->size(), 9);                         // the position stays
  EXPECT_EQ(f->read(buf + 4, sizeof buf - 4), 5);  // fewer only at the end
  EXPECT_EQ(std::string(buf, 9), bytes);
  EXPECT_EQ(f->read(buf, sizeof buf), 0);
  ASSERT_TRUE(f->rewind());
  EXPECT_EQ(f->read(buf, 2), 2);
  EXPECT_EQ(std::string(buf, 2), "\r\n");
}

TEST(BinaryFile, CannotOpenADirectoryOrAMissingFile) {
  TempDir dir;
  make_dirs(dir / "sub");
  EXPECT_EQ(dos::BinaryFile::open_read(test_support::plain_names(), dir / "SUB"), nullptr);
  EXPECT_EQ(dos::BinaryFile::open_read(test_support::plain_names(), dir / "MISSING"), nullptr);
}

TEST(BinaryFile, AnonymousFileLeavesNoNameBehind) {
  TempDir tmp;
  const char* old = std::getenv("TMPDIR");
  // Copied, since setenv may invalidate what getenv returned. The null test on old, not an empty
  // copy, tells an unset variable from an empty one.
  std::string saved = old != nullptr ? old : "";
  ::setenv("TMPDIR", tmp.path().c_str(), 1);
  auto f = dos::BinaryFile::anonymous(test_support::plain_names().calls());
  if (old != nullptr) {
    ::setenv("TMPDIR", saved.c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
  ASSERT_NE(f, nullptr);
  // Looked at while f is still open, so the file has no directory entry even during its life.
  EXPECT_TRUE(list_dir(tmp.path()).empty());
  const std::string body(100000, 'q');
  EXPECT_TRUE(f->write(body));
  EXPECT_TRUE(f->write("\n"));
  EXPECT_EQ(f->size(), 100001);
  ASSERT_TRUE(f->rewind());
  std::string back(100001, '\0');
  EXPECT_EQ(f->read(back.data(), back.size()), 100001);
  EXPECT_EQ(back, body + "\n");
}

TEST(BinaryFile, AnonymousFileFallsBackToTmpWhenTmpdirCannotTakeIt) {
  TempDir dir;
  const char* old = std::getenv("TMPDIR");
  std::string saved = old != nullptr ? old : "";
  std::unique_ptr<dos::BinaryFile> files[2];
  int i = 0;
  // One path does not exist and the other is an ordinary file, so neither can hold a new file.
  for (const std::string& nowhere : {dir / "missing", dir / "a-file"}) {
    write_file(dir / "a-file", "");
    ::setenv("TMPDIR", nowhere.c_str(), 1);
    files[i++] = dos::BinaryFile::anonymous(test_support::plain_names().calls());
  }
  if (old != nullptr) {
    ::setenv("TMPDIR", saved.c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
  for (auto& f : files) {
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->write("x"));
    EXPECT_EQ(f->size(), 1);
  }
}

}  // namespace

namespace {

// The storage of a file closed goes to the next one opened: files open at
// once, closed in any order and opened again, each read their own bytes.
TEST(BinaryFile, FilesOpenAtOnceReadTheirOwnBytesWhateverOrderTheyCloseIn) {
  TempDir dir;
  const std::string names[] = {"a", "b", "c"};
  for (const std::string& name : names) write_file(dir / name, "bytes of " + name);
  for (int round = 0; round < 6; ++round) {
    std::unique_ptr<dos::BinaryFile> open[3];
    for (int i = 0; i < 3; ++i) {
      open[i] = dos::BinaryFile::open_made(test_support::plain_names().calls(), dir / names[i]);
      ASSERT_NE(open[i], nullptr);
    }
    for (int k = 0; k < 3; ++k) {
      // Steps of 1 and 2 both visit all three files, and the six rounds give all six orders: round
      // 0 closes 0, 1, 2 and round 1 closes 1, 0, 2.
      const int i = (round + k * (round % 2 == 0 ? 1 : 2)) % 3;  // a different order each round
      char buffer[32];
      const long got = open[i]->read_at(0, buffer, sizeof buffer);
      // Checked before the cast below, which would turn a negative result into a huge length.
      ASSERT_GE(got, 0);
      EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(got)), "bytes of " + names[i]);
      open[i].reset();
    }
  }
}

}  // namespace
