#include "platform/mapped_file.h"

#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <limits>

namespace dos {
namespace {

// A walk under way: the mapping it reads, where a fault in it jumps back
// to, and the SIGBUS action in place before it.
struct Guard {
  const char* begin;
  const char* end;
  sigjmp_buf jump;
  struct sigaction previous;
};
// The walk under way on this thread, for the signal handler, which can
// reach nothing else.  Set and cleared around the walk only.
thread_local Guard* t_guard = nullptr;

void on_sigbus(int, siginfo_t* info, void*) {
  Guard* g = t_guard;
  const char* addr = static_cast<const char*>(info->si_addr);
  if (g != nullptr && info->si_code > 0 && addr >= g->begin && addr < g->end) siglongjmp(g->jump, 1);
  // Not a fault in the mapping: the previous action takes it.  A fault is
  // made again when the handler returns; a signal sent is sent again and
  // arrives once the handler has returned.
  if (g != nullptr) ::sigaction(SIGBUS, &g->previous, nullptr);
  if (info->si_code <= 0) ::raise(SIGBUS);
}

}  // namespace

std::unique_ptr<MappedFile> MappedFile::map(FileCalls& calls, int fd, std::uint64_t from,
                                            std::uint64_t size) {
  if (from >= size || size > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return nullptr;
  const long page = ::sysconf(_SC_PAGESIZE);
  if (page <= 0) return nullptr;
  const std::uint64_t begin = from - from % static_cast<std::uint64_t>(page);
  if (size - begin > std::numeric_limits<std::size_t>::max()) return nullptr;
  const std::size_t length = static_cast<std::size_t>(size - begin);
  void* at = calls.map_read(fd, length, static_cast<off_t>(begin));
  if (at == nullptr) return nullptr;
  return std::unique_ptr<MappedFile>(new MappedFile(fd, at, length, begin, calls));
}

MappedFile::~MappedFile() { calls_.unmap(at_, length_); }

void MappedFile::release_before(std::uint64_t offset) const {
  if (offset <= begin_) return;
  const std::uint64_t page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
  std::uint64_t done = std::min<std::uint64_t>(offset - begin_, length_);
  done -= done % page;
  // Only memory is at stake: a failure leaves the pages mapped.
  if (done > 0) calls_.release_pages(at_, static_cast<std::size_t>(done));
}

MappedFile::Walk MappedFile::read_guarded(void (*walk)(void*), void* arg) const {
  Guard guard;
  guard.begin = bytes();
  guard.end = bytes() + length_;
  struct sigaction ours = {};
  ours.sa_sigaction = on_sigbus;
  ours.sa_flags = SA_SIGINFO;
  sigemptyset(&ours.sa_mask);
  // The handler finds the guard, with the action it replaces, from the
  // moment it is installed to the moment the old action is back.
  if (::sigaction(SIGBUS, nullptr, &guard.previous) != 0) return Walk::unguarded;
  t_guard = &guard;
  if (::sigaction(SIGBUS, &ours, nullptr) != 0) {
    t_guard = nullptr;
    return Walk::unguarded;
  }
  volatile bool faulted = false;
  if (sigsetjmp(guard.jump, 1) == 0) {
    walk(arg);
  } else {
    faulted = true;
  }
  ::sigaction(SIGBUS, &guard.previous, nullptr);
  t_guard = nullptr;
  if (faulted) return Walk::cut_short;
  // Cut short to within the last page walked: the walk may have read zero
  // bytes where the file's bytes were.
  struct stat st;
  if (calls_.fstat(fd_, &st) != 0 || static_cast<std::uint64_t>(st.st_size) < begin_ + length_)
    return Walk::cut_short;
  return Walk::read;
}

}  // namespace dos
