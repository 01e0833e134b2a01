#include "platform/dos_name.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <random>
#include <vector>

#include "tests/support/test_support.h"

namespace {

using test_support::make_dirs;
using test_support::TempDir;
using test_support::write_file;

// The answers of a resolver hold whether it remembers directories or not:
// each test of them is made with both.
struct Resolvers {
  dos::SystemFileCalls calls;
  dos::NameResolver remembering{calls, true};
  dos::NameResolver plain{calls, false};
};

TEST(Resolve, ComponentsMatchIgnoringCaseAndBothSlashesSeparate) {
  TempDir dir;
  write_file(dir / "bbs/net/p28.net", "");
  write_file(dir / "bbs/Spool/x.dat", "");
  const std::string& d = dir.path();
  struct {
    std::string name, host;
  } cases[] = {
      {d + "bbs/net/p28.net", d + "bbs/net/p28.net"},
      {d + "BBS/NET/P28.NET", d + "bbs/net/p28.net"},
      {d + "BBS\\NET\\P28.NET", d + "bbs/net/p28.net"},
      {d + "bbs\\Net/P28.net", d + "bbs/net/p28.net"},
      {d + "BBS/SPOOL/X.DAT", d + "bbs/Spool/x.dat"},
      // A missing last component keeps its spelling, in the resolved directory.
      {d + "BBS/NET/P1.NET", d + "bbs/net/P1.NET"},
      // A missing directory keeps its spelling, and so does all after it.
      {d + "BBS/NOPE/Q/P1.NET", d + "bbs/NOPE/Q/P1.NET"},
      {d + "BBS/NET/", d + "bbs/net/"},
  };
  Resolvers r;
  for (dos::NameResolver* names : {&r.remembering, &r.plain}) {
    for (const auto& c : cases) EXPECT_EQ(names->resolve(c.name), c.host) << c.name;
  }
}

TEST(Resolve, ExactSpellingFirstThenFirstInByteOrder) {
  TempDir dir;
  write_file(dir / "d/abc", "");
  write_file(dir / "d/ABC", "");
  write_file(dir / "d/Abc", "");
  make_dirs(dir / "n/net");
  make_dirs(dir / "n/NeT");
  write_file(dir / "n/net/file", "");
  Resolvers r;
  for (dos::NameResolver* names : {&r.remembering, &r.plain}) {
    EXPECT_EQ(names->resolve(dir / "d/Abc"), dir / "d/Abc");
    EXPECT_EQ(names->resolve(dir / "d/abc"), dir / "d/abc");
    EXPECT_EQ(names->resolve(dir / "d/aBC"), dir / "d/ABC");  // 'A' < 'a'
    EXPECT_EQ(names->resolve(dir / "n/NET/FILE"), dir / "n/NeT/FILE");
    EXPECT_EQ(names->resolve(dir / "n/net/FILE"), dir / "n/net/file");
  }
}

TEST(Resolve, ADirectoryThatDidNotResolveIsLookedUpAgain) {
  TempDir dir;
  dos::SystemFileCalls calls;
  dos::NameResolver names(calls, true);
  make_dirs(dir / "bbs");
  EXPECT_EQ(names.resolve(dir / "BBS/NET/P28.NET"), dir / "bbs/NET/P28.NET");
  make_dirs(dir / "bbs/net");
  EXPECT_EQ(names.resolve(dir / "BBS/NET/P28.NET"), dir / "bbs/net/P28.NET");
  // A file of the same name (a file is never remembered) comes and goes.
  write_file(dir / "bbs/net/p28.net", "");
  EXPECT_EQ(names.resolve(dir / "BBS/NET/P28.NET"), dir / "bbs/net/p28.net");
  ::unlink((dir / "bbs/net/p28.net").c_str());
  EXPECT_EQ(names.resolve(dir / "BBS/NET/P28.NET"), dir / "bbs/net/P28.NET");
}

TEST(Resolve, RelativeNamesResolveAgainstTheCurrentDirectory) {
  TempDir dir;
  write_file(dir / "sub/tamb.ini", "");
  std::string top, inner, fresh;
  {
    test_support::InDirectory in(dir.path());
    dos::SystemFileCalls calls;
    dos::NameResolver names(calls, true);
    top = names.resolve("SUB");
    inner = names.resolve("SUB\\TAMB.INI");
    fresh = names.resolve("NEW.TXT");
  }
  EXPECT_EQ(top, "sub");
  EXPECT_EQ(inner, "sub/tamb.ini");
  EXPECT_EQ(fresh, "NEW.TXT");
}

TEST(Resolve, DirectoriesResolvedFromTheirDeepestKnownPart) {
  TempDir dir;
  write_file(dir / "top/mid/low/f", "");
  write_file(dir / "top/Mid/other", "");  // 'M' < 'm': the first in byte order
  dos::SystemFileCalls calls;
  dos::NameResolver names(calls, true);
  const std::string& d = dir.path();
  EXPECT_EQ(names.resolve_directory(d + "TOP/MID/LOW/"), d + "top/Mid/LOW/");     // no LOW under Mid
  EXPECT_EQ(names.resolve_directory(d + "top\\mid\\low\\"), d + "top/mid/low/");  // spelled: itself
  EXPECT_EQ(names.resolve(d + "TOP/MID/OTHER"), d + "top/Mid/other");
  EXPECT_EQ(names.resolve(d + "TOP/MID/LOW/F"), d + "top/Mid/LOW/F");
  EXPECT_EQ(names.resolve(d + "top/mid/LOW/F"), d + "top/mid/low/f");
  EXPECT_EQ(names.resolve_directory(""), "");
}

// The call is made on the path the name resolves to, whatever its spelling,
// and once more only when the likeliest path finds nothing.
TEST(OnResolved, CallsOnTheResolvedPath) {
  TempDir dir;
  write_file(dir / "bbs/net/p28.net", "");
  write_file(dir / "bbs/net/P1.NET", "");
  const std::string& d = dir.path();
  struct {
    std::string name, host;
    int calls;
    bool found;
  } cases[] = {
      {d + "bbs/net/p28.net", d + "bbs/net/p28.net", 1, true},
      {d + "BBS/NET/P1.NET", d + "bbs/net/P1.NET", 2, true},  // the directory resolved on the way
      {d + "BBS/NET/P1.NET", d + "bbs/net/P1.NET", 1, true},  // ... and remembered
      {d + "BBS\\NET\\P28.NET", d + "bbs/net/p28.net", 2, true},
      {d + "BBS/NET/P2.NET", d + "bbs/net/P2.NET", 1, false},  // missing: as spelled, in its directory
      {d + "BBS/NONE/P2.NET", d + "bbs/NONE/P2.NET", 2, false},
  };
  dos::SystemFileCalls calls;
  dos::NameResolver names(calls, true);
  for (const auto& c : cases) {
    std::string host;
    std::vector<std::string> tried;
    int rc = names.on_resolved(c.name, host, [&](const std::string& h) {
      tried.push_back(h);
      if (test_support::file_exists(h)) return 0;
      errno = ENOENT;
      return -1;
    });
    EXPECT_EQ(host, c.host) << c.name;
    EXPECT_EQ(static_cast<int>(tried.size()), c.calls) << c.name;
    EXPECT_EQ(rc == 0, c.found) << c.name;
    if (!c.found) {
      EXPECT_EQ(errno, ENOENT) << c.name;
    }
  }
}

// on_resolved with a call that succeeds where the file is, as an open
// does; `calls` counts the calls it made.
int on_resolved_counting(dos::NameResolver& names, const std::string& name, std::string& host, int& calls) {
  return names.on_resolved(name, host, [&](const std::string& h) {
    ++calls;
    if (test_support::file_exists(h)) return 0;
    errno = ENOENT;
    return -1;
  });
}

// The calls a name in a remembered directory takes: one where its file is
// there as spelled (or missing), a second where it is spelled otherwise.
int calls_to_find(const std::string& name, const std::string& host) {
  const std::string spelled = name.substr(name.find_last_of("/\\") + 1);
  const std::string found = host.substr(host.rfind('/') + 1);
  return spelled == found ? 1 : 2;
}

// Names in more directories than the run keeps at hand, taken in a
// shuffled order over and over, in trees rebuilt between rounds: each call
// is made on the path resolve() gives, and a remembered directory costs no
// call of its own.
TEST(OnResolved, ManyDirectoriesInTurnAgreeWithResolve) {
  std::mt19937 rng(5);
  for (int round = 0; round < 3; ++round) {
    TempDir dir;
    const std::string& d = dir.path();
    std::vector<std::string> names;
    for (int i = 0; i < 9; ++i) {
      const std::string sub = (round % 2 == 0 ? "dir" : "DIR") + std::to_string(i);
      write_file(dir / (sub + "/p" + std::to_string(i) + ".net"), "");
      names.push_back(d + "DIR" + std::to_string(i) + "/P" + std::to_string(i) + ".NET");  // found
      names.push_back(d + "dir" + std::to_string(i) + "\\new.net");                        // missing
    }
    dos::SystemFileCalls calls;
    dos::NameResolver resolver(calls, true);
    for (int turn = 0; turn < 400; ++turn) {
      const std::string& name = names[rng() % names.size()];
      const std::string expected = resolver.resolve(name);
      std::string host;
      int made = 0;
      const int rc = on_resolved_counting(resolver, name, host, made);
      EXPECT_EQ(host, expected) << name;
      EXPECT_EQ(rc == 0, test_support::file_exists(expected)) << name;
      // Once resolve() has seen the directory it is remembered: one call,
      // and a second only for a file spelled otherwise than in the name.
      EXPECT_EQ(made, calls_to_find(name, expected)) << name;
    }
  }
}

// A run alternates between a few names (NEWS.LST and a packet file), whose
// host paths are remembered: names taken again and again while their files
// come and go in either letter case still get the path resolve() gives,
// with one call when the file is there as spelled and two when it is
// there spelled otherwise.
TEST(OnResolved, NamesTakenAgainFollowTheirFilesAsResolveDoes) {
  std::mt19937 rng(9);
  TempDir dir;
  const std::string& d = dir.path();
  test_support::make_dirs(dir / "bbs/net");
  const std::string names[] = {d + "BBS/NEWS.LST", d + "BBS\\NET\\P1.NET", d + "bbs/net/P2.NET",
                               d + "P3.NET"};
  const std::string spellings[][2] = {{"bbs/NEWS.LST", "bbs/news.lst"},
                                      {"bbs/net/P1.NET", "bbs/net/p1.net"},
                                      {"bbs/net/P2.NET", "bbs/net/p2.Net"},
                                      {"P3.NET", "p3.net"}};
  dos::SystemFileCalls calls;
  dos::NameResolver resolver(calls, true);
  for (int turn = 0; turn < 600; ++turn) {
    const std::size_t which = rng() % 4;
    if (rng() % 3 == 0) {
      // The file goes, or comes back in one of its spellings.
      for (const std::string& spelling : spellings[which]) ::unlink((dir / spelling).c_str());
      const unsigned pick = rng() % 3;
      if (pick < 2) write_file(dir / spellings[which][pick], "");
    }
    const std::string& name = names[which];
    const std::string expected = resolver.resolve(name);
    std::string host = "left over from the last call";
    int made = 0;
    const int rc = on_resolved_counting(resolver, name, host, made);
    EXPECT_EQ(host, expected) << name;
    EXPECT_EQ(rc == 0, test_support::file_exists(expected)) << name;
    if (rc != 0) {
      EXPECT_EQ(errno, ENOENT) << name;
    }
    EXPECT_EQ(made, calls_to_find(name, expected)) << name << " turn " << turn;
  }
}

// A directory remembered during a run that is removed and made again, in
// another letter case or in its own, is found again where it now is, by
// every way of naming it; so is one whose parent was made again.  The
// answers are those of a resolver that remembers nothing.
TEST(NameResolver, ADirectoryMadeAgainDuringTheRunIsFoundAgain) {
  struct Step {
    const char* remove;  // the directory taken away (with all in it)
    const char* make;    // the file made in its place
  };
  const Step steps[] = {
      {"bbs/net", "bbs/NET/p1.net"},  // another letter case
      {"bbs/NET", "bbs/NET/p1.net"},  // the same again
      {"bbs/NET", "bbs/Net/P1.NET"},  // and once more another
      {"bbs", "BBS/net/p1.net"},      // its parent made again
  };
  TempDir dir;
  const std::string& d = dir.path();
  write_file(dir / "bbs/net/p1.net", "");
  dos::SystemFileCalls calls;
  dos::NameResolver names(calls, true), plain(calls, false);
  auto opens = [&](dos::NameResolver& r, const std::string& name, std::string& host) {
    return r.on_resolved(name, host, [](const std::string& h) {
      if (test_support::file_exists(h)) return 0;
      errno = ENOENT;
      return -1;
    });
  };
  const std::string file = d + "BBS/NET/P1.NET", missing = d + "BBS\\NET\\P2.NET";
  std::string host;
  ASSERT_EQ(opens(names, file, host), 0);  // remembered from here on
  EXPECT_EQ(host, d + "bbs/net/p1.net");
  for (const Step& step : steps) {
    std::filesystem::remove_all(dir / step.remove);
    write_file(dir / step.make, "");
    std::string plain_host;
    ASSERT_EQ(opens(plain, file, plain_host), 0) << step.make;
    EXPECT_EQ(opens(names, file, host), 0) << step.make;
    EXPECT_EQ(host, plain_host) << step.make;
    EXPECT_EQ(host, dir / step.make) << step.make;
    EXPECT_NE(opens(names, missing, host), 0) << step.make;
    EXPECT_EQ(errno, ENOENT) << step.make;
    EXPECT_EQ(host, plain.resolve(missing)) << step.make;
    EXPECT_EQ(names.resolve(missing), plain.resolve(missing)) << step.make;
    EXPECT_EQ(names.resolve_directory(d + "BBS/NET/"), plain.resolve_directory(d + "BBS/NET/")) << step.make;
    EXPECT_EQ(names.resolve(d + "BBS/NET/."), plain.resolve(d + "BBS/NET/.")) << step.make;
  }
}

// A remembered directory that is gone for good resolves as a missing one.
TEST(NameResolver, ADirectoryRemovedDuringTheRunIsMissing) {
  TempDir dir;
  const std::string& d = dir.path();
  make_dirs(dir / "bbs/net");
  dos::SystemFileCalls calls;
  dos::NameResolver names(calls, true);
  EXPECT_EQ(names.resolve(d + "BBS/NET/P1.NET"), d + "bbs/net/P1.NET");
  std::filesystem::remove_all(dir / "bbs/net");
  EXPECT_EQ(names.resolve(d + "BBS/NET/P1.NET"), d + "bbs/NET/P1.NET");
  EXPECT_EQ(names.resolve_directory(d + "BBS/NET/"), d + "bbs/NET/");
}

TEST(WithSlashes, TurnsEveryBackslash) {
  EXPECT_EQ(dos::with_slashes("C:\\BBS\\NET\\"), "C:/BBS/NET/");
  EXPECT_EQ(dos::with_slashes("a/b"), "a/b");
}

}  // namespace
