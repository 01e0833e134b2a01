// DOS-style file names on a POSIX file system.
//
// Names are built the DOS way ("%sP28.NET" with a directory that may be
// upper-cased or written with backslashes) and resolved here: both slashes
// separate directories, and each component names the entry of that exact
// spelling, or else the first entry (in byte order) equal to it ignoring the
// case of ASCII letters.  A component that matches nothing keeps its
// spelling, so a new file is created under the name as built.
//
// A resolver first tries the whole name as spelled.  It may remember each
// directory it resolved for the rest of the run (never a file, nor a name
// that did not resolve), so that a name in it costs one call; a remembered
// directory that is gone when it is used again (removed, or made again in
// another letter case) is forgotten and resolved afresh.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/file_calls.h"

namespace dos {

// A call made on a host path (an open, an unlink, ...), borrowed for the
// length of one resolution: it refers to the caller's callable and neither
// copies nor owns it.
class PathCall {
 public:
  template <typename F, typename = std::enable_if_t<!std::is_same_v<std::remove_cvref_t<F>, PathCall> &&
                                                    std::is_invocable_r_v<int, F&, const std::string&>>>
  PathCall(F&& f)  // NOLINT: converts from any callable, as std::function does
      : object_(const_cast<void*>(static_cast<const void*>(&f))),
        call_([](void* o, const std::string& host) -> int {
          return (*static_cast<std::remove_reference_t<F>*>(o))(host);
        }) {}

  int operator()(const std::string& host) const { return call_(object_, host); }

 private:
  void* object_;
  int (*call_)(void*, const std::string&);
};

// Resolves names through `calls`; made once in a program's main and handed
// down to every part that names files.
class NameResolver {
 public:
  // `remember`: directories resolved are remembered for the rest of the
  // run, and a missing name of a few letters is looked up by its spellings
  // (platform/dos_entry.h).  A resolver made without (DRELL_PLAIN) reads
  // every directory it looks a name up in, and remembers nothing.
  NameResolver(FileCalls& calls, bool remember) : calls_(calls), remember_(remember) {}
  NameResolver(const NameResolver&) = delete;
  NameResolver& operator=(const NameResolver&) = delete;

  // The calls that every file named through this resolver is used with.
  FileCalls& calls() const { return calls_; }

  // The host path for a DOS-style name.
  std::string resolve(std::string_view name);

  // The host directory for a DOS-style directory part (empty, or ending in
  // a separator), ending in '/' (empty for the current directory).
  std::string resolve_directory(std::string_view dir);

  // Runs `call` (an open, an unlink, ...: -1 with errno on failure) on the
  // host path that `name` most likely resolves to: the name in its
  // remembered directory, or the name as spelled.  Only when that finds
  // nothing (ENOENT, ENOTDIR) is the name resolved in full, and `call` made
  // again on the path found, if it is another.  Gives the result of the
  // last call, with its errno; `host` is the path it was made on.
  int on_resolved(std::string_view name, std::string& host, PathCall call);

 private:
  // The remembered host directory of the directory part `dir`, or nullptr.
  const std::string* known(std::string_view dir) const;
  void remember(std::string dir, std::string host);
  // A remembered directory was looked in and found wanting: true, and
  // everything remembered forgotten, when it is no directory any more.
  bool gone(const std::string& host);
  std::string resolve_slashed_directory(const std::string& dir);
  std::string match_entry(const std::string& dir, const std::string& component);
  int on_resolved_afresh(std::string_view s, std::string_view dir, std::string_view component,
                         std::string& host, PathCall call);
  int call_on_entry(const std::string& host_dir, std::string_view component, int failure, std::string& host,
                    PathCall call);

  FileCalls& calls_;
  bool remember_;
  // DOS-style directory parts (with '/' separators, ending in '/') and the
  // host directories they resolved to.
  std::map<std::string, std::string, std::less<>> directories_;
};

// The name with every backslash turned into a forward slash.
std::string with_slashes(std::string_view name);

}  // namespace dos
