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

// The walk under way on this thread: the mapping it reads and where a fault
// in it jumps back to.  Set and cleared around the walk only.
struct Guard {
  const char* begin;
  const char* end;
  sigjmp_buf jump;
};
thread_local Guard* t_guard = nullptr;

// The SIGBUS action in place before the walk.
struct sigaction g_previous;

void on_sigbus(int, siginfo_t* info, void*) {
  Guard* g = t_guard;
  const char* addr = static_cast<const char*>(info->si_addr);
  if (g != nullptr && info->si_code > 0 && addr >= g->begin && addr < g->end) siglongjmp(g->jump, 1);
  // Not a fault in the mapping: the previous action takes it.  A fault is
  // made again when the handler returns; a signal sent is sent again and
  // arrives once the handler has returned.
  ::sigaction(SIGBUS, &g_previous, nullptr);
  if (info->si_code <= 0) ::raise(SIGBUS);
}

}  // namespace

std::unique_ptr<MappedFile> MappedFile::map(int fd, std::uint64_t from, std::uint64_t size,
                                            FileCalls& calls) {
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
  if (done > 0) ::madvise(at_, static_cast<std::size_t>(done), MADV_DONTNEED);
}

MappedFile::Walk MappedFile::read_guarded(void (*walk)(void*), void* arg) const {
  Guard guard;
  guard.begin = bytes();
  guard.end = bytes() + length_;
  struct sigaction ours = {};
  ours.sa_sigaction = on_sigbus;
  ours.sa_flags = SA_SIGINFO;
  sigemptyset(&ours.sa_mask);
  if (::sigaction(SIGBUS, &ours, &g_previous) != 0) return Walk::unguarded;
  t_guard = &guard;
  volatile bool faulted = false;
  if (sigsetjmp(guard.jump, 1) == 0) {
    walk(arg);
  } else {
    faulted = true;
  }
  t_guard = nullptr;
  ::sigaction(SIGBUS, &g_previous, nullptr);
  if (faulted) return Walk::cut_short;
  // Cut short to within the last page walked: the walk may have read zero
  // bytes where the file's bytes were.
  struct stat st;
  if (::fstat(fd_, &st) != 0 || static_cast<std::uint64_t>(st.st_size) < begin_ + length_)
    return Walk::cut_short;
  return Walk::read;
}

}  // namespace dos
