// DOS-style file names on a POSIX file system.
//
// Names are built the DOS way ("%sP28.NET" with a directory that may be
// upper-cased or written with backslashes) and resolved here: both slashes
// separate directories, and each component names the entry of that exact
// spelling, or else the first entry (in byte order) equal to it ignoring the
// case of ASCII letters.  A component that matches nothing keeps its
// spelling, so a new file is created under the name as built.
//
// Resolution pays once: a directory resolved is remembered for the rest of
// the run and used from then on without a call, so a name in it that exists
// as spelled costs one call.  Files and names that did not resolve are
// never remembered, since files come and go.  A component that is not
// there as spelled is looked up in its directory by the cheaper of two
// equal ways (platform/dos_entry.h): reading the directory, or trying the
// component's other spellings where the directory is big.
#pragma once

#include <string>
#include <string_view>
#include <type_traits>

namespace dos {

// A call made on a host path (an open, an unlink, ...), borrowed for the
// length of one resolution: it refers to the caller's callable and neither
// copies nor owns it, so passing a lambda costs no allocation.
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

// The host path for a DOS-style name.
std::string resolve(std::string_view name);

// The host directory for a DOS-style directory part (empty, or ending in a
// separator), ending in '/' (empty for the current directory).
std::string resolve_directory(std::string_view dir);

// Runs `call` (an open, an unlink, ...: -1 with errno on failure) on the
// host path that `name` most likely resolves to, found without a call of
// its own: the name's directory as remembered, or the name as spelled.
// Only when that finds nothing (ENOENT, ENOTDIR) is the name resolved in
// full, and `call` made again on the path found, if it is another.  Gives
// the result of the last call, with its errno; `host` is the path it was
// made on.
int on_resolved(std::string_view name, std::string& host, PathCall call);

// Forgets every remembered directory (for tests that rebuild trees).
void forget_resolved_directories();

// The name with every backslash turned into a forward slash.
std::string with_slashes(std::string_view name);

}  // namespace dos
