// The flush before a data file goes: every packet file through a
// descriptor that wrote it, each directory that got a new file once.
#include "tolvan/flush_list.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

#include "tests/support/failing_calls.h"
#include "tests/support/test_support.h"

namespace {

using test_support::TempDir;
using test_support::write_file;

std::unique_ptr<dos::WrittenFile> appended(const std::string& name, test_support::FailingCalls& calls) {
  auto f = dos::AppendFile::open(calls.names, name);
  EXPECT_NE(f, nullptr) << name;
  if (!f) return nullptr;
  EXPECT_TRUE(f->write("packet"));
  return f->commit_unsynced();
}

TEST(FlushList, EachFileOnceAndEachDirectoryWithANewFileOnce) {
  TempDir dir;
  test_support::make_dirs(dir / "a");
  test_support::make_dirs(dir / "b");
  write_file(dir / "b/P9.NET", "");  // there already: its directory needs no flush
  test_support::FailingCalls calls;
  tolvan::FlushList touched;
  for (const char* name : {"a/P1.NET", "a/P2.NET", "a/P1.NET", "b/P1.NET", "b/P9.NET"}) {
    auto w = appended(dir / name, calls);
    ASSERT_NE(w, nullptr);
    const bool held = touched.holds(w->id(), w->created());
    EXPECT_EQ(held, std::string(name) == "a/P1.NET" && touched.holds(w->id(), false)) << name;
    if (!held) touched.add(dir / name, std::move(w));
  }
  EXPECT_EQ(calls.fsyncs, 0);
  std::string failed;
  ASSERT_TRUE(touched.flush_all(failed));
  EXPECT_EQ(calls.fsyncs, 4 + 2);  // four files; directories a and b
}

TEST(FlushList, AFailedFlushNamesTheFile) {
  TempDir dir;
  test_support::FailingCalls calls;
  tolvan::FlushList touched;
  touched.add(dir / "P1.NET", appended(dir / "P1.NET", calls));
  calls.fail_fsync = true;
  std::string failed;
  EXPECT_FALSE(touched.flush_all(failed));
  EXPECT_EQ(failed, dir / "P1.NET");
}

// Files asked about in any order, over and over, get the answers that the
// descriptors added so far give: the last file asked about is no other.
TEST(FlushList, FilesAskedAboutInAnyOrderAreToldApart) {
  TempDir dir;
  write_file(dir / "P3.NET", "");  // there already: none of its descriptors created it
  test_support::FailingCalls calls;
  tolvan::FlushList touched;
  std::map<std::string, bool> held;  // name: held, with the creating descriptor when true
  std::mt19937 rng(12);
  const char* names[] = {"P1.NET", "P2.NET", "P3.NET"};
  for (int i = 0; i < 60; ++i) {
    const std::string name = names[rng() % 3];
    auto w = appended(dir / name, calls);
    ASSERT_NE(w, nullptr);
    const auto it = held.find(name);
    const bool expected = it != held.end() && (!w->created() || it->second);
    ASSERT_EQ(touched.holds(w->id(), w->created()), expected) << i << " " << name;
    if (!expected) {
      held[name] = w->created() || (it != held.end() && it->second);
      touched.add(dir / name, std::move(w));
    }
  }
  std::string failed;
  ASSERT_TRUE(touched.flush_all(failed));
}

}  // namespace
