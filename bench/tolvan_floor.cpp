// The floor of a news import: only the file operations that the import of
// a spool requires, without any parsing, so that tolvan's time can be put
// against it.  It reads the plan that spool_gen wrote with the spool and,
// for the one gateway there:
//
//   per data file   open, read to the end twice (count pass, parse pass),
//                   close; flush each packet file it appended to through a
//                   descriptor kept from the append, and the network
//                   directory once when a packet file was created; delete
//                   the data file and its two companions
//   per article     create TMPn.$$$ exclusively (the lowest free number),
//                   write the staged body, close; when it is no larger
//                   than 32000 bytes: open it again for reading, post it,
//                   close and delete it
//   per lookup      open NEWS.LST, read it up to the entry (to its end when
//                   there is none), close
//   per packet      open the packet file for appending, lock it, take its
//                   size (move on to the next number over 100000 bytes),
//                   read the body afresh, write the packet, close
//   per gateway     delete the article files left over
//
//   tolvan_floor DIR        (DIR as given to spool_gen)
//
// Prints a line per post and per data file, as the import does.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/plan.h"

namespace {

constexpr std::uint32_t kMaxArticle = 32000;
constexpr off_t kPacketFileFull = 100000;
constexpr std::size_t kChunk = 64 * 1024;

[[noreturn]] void die(const std::string& what) {
  std::perror(what.c_str());
  std::exit(1);
}

std::string read_all(const std::string& name) {
  std::string bytes;
  int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) die(name);
  char buf[kChunk];
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) bytes.append(buf, static_cast<std::size_t>(n));
  ::close(fd);
  return bytes;
}

void write_all(int fd, const char* p, std::size_t n, const std::string& what) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w <= 0) die(what);
    p += w;
    n -= static_cast<std::size_t>(w);
  }
}

struct FloorRun {
  std::string dir;
  std::string map_name;
  std::string tmp_dir;
  std::string net_dir;
  int pkt_num = 1;
  unsigned leftovers = 0;
  std::vector<char> body = std::vector<char>(kChunk);
  std::vector<char> packet = std::vector<char>(2 * kChunk);
  std::map<std::string, int> kept;           // packet files appended to in this batch
  std::map<std::string, off_t> last_header;  // where the last packet of a file starts
  bool created = false;

  void lookup(bool matched) {
    int fd = ::open(map_name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) die(map_name);
    char buf[kChunk];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0 && !matched;) {
    }
    ::close(fd);
  }

  void post(int tmp, std::uint32_t staged, std::uint16_t texts) {
    int fd;
    off_t at = 0;
    std::string name;
    for (;;) {
      name = net_dir + "P" + std::to_string(pkt_num) + ".NET";
      fd = ::open(name.c_str(), O_RDWR | O_APPEND | O_CLOEXEC);
      if (fd < 0) {
        fd = ::open(name.c_str(), O_RDWR | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        created = true;
      }
      if (fd < 0 || ::flock(fd, LOCK_EX) != 0) die(name);
      struct stat st;
      if (::fstat(fd, &st) != 0) die(name);
      at = st.st_size;
      if (st.st_size <= kPacketFileFull) break;
      ::close(fd);
      ++pkt_num;
    }
    // A torn tail is looked for at every open: the header of the last
    // packet is read back to see that nothing changed since.
    char header[24];
    if (auto it = last_header.find(name);
        it != last_header.end() && ::pread(fd, header, 24, it->second) != 24) {
      die(name);
    }
    ssize_t got = ::pread(tmp, body.data(), body.size(), 0);
    if (got != static_cast<ssize_t>(staged)) die("body");
    const std::size_t size = 24 + texts + staged;
    std::memcpy(packet.data() + 24 + texts, body.data(), staged);
    write_all(fd, packet.data(), size, name);
    last_header[name] = at;
    if (kept.find(name) == kept.end()) {
      // Kept for the flush, unlocked.
      kept.emplace(name, fd);
      ::flock(fd, LOCK_UN);
    } else {
      ::close(fd);
    }
  }

  void article(const bench::ArticleRecord& a, const bench::GroupRecord* groups) {
    std::string name = tmp_dir + "TMP" + std::to_string(leftovers) + ".$$$";
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) die(name);
    const std::uint32_t written = std::min<std::uint32_t>(a.staged, kMaxArticle + 72);
    write_all(fd, packet.data(), written, name);
    ::close(fd);
    if (a.staged > kMaxArticle) {
      std::fputs("Message too big, skipping.\n", stdout);
      ++leftovers;
      return;
    }
    int tmp = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (tmp < 0) die(name);
    for (std::uint8_t g = 0; g < a.groups; ++g) {
      const bench::GroupRecord& gr = groups[g];
      lookup(gr.kind != bench::kGroupUnmapped);
      if (gr.kind != bench::kGroupNumbered) lookup(gr.kind != bench::kGroupUnmapped);
      if (gr.kind == bench::kGroupNone || gr.kind == bench::kGroupUnmapped) continue;
      std::printf("Posting to subtype %u (bench.area%u.talk)\n", 100u + g, 100u + g);
      post(tmp, a.staged, gr.texts);
    }
    ::close(tmp);
    ::unlink(name.c_str());
  }

  void batch(const std::string& data_name, const char*& plan) {
    bench::BatchRecord b;
    std::memcpy(&b, plan, sizeof b);
    plan += sizeof b;
    int fd = ::open(data_name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) die(data_name);
    char buf[kChunk];
    std::uint64_t chunks = 0;
    while (::read(fd, buf, sizeof buf) > 0) ++chunks;
    ::lseek(fd, 0, SEEK_SET);
    std::printf("Reading %u articles from %s\n", b.articles, data_name.c_str());
    created = false;
    for (std::uint32_t i = 0; i < b.articles; ++i) {
      // The parse pass reads the data file alongside the articles.
      if (i == 0 || i * chunks / b.articles != (i - 1) * chunks / b.articles) {
        if (::read(fd, buf, sizeof buf) < 0) die(data_name);
      }
      bench::ArticleRecord a;
      std::memcpy(&a, plan, sizeof a);
      plan += sizeof a;
      std::vector<bench::GroupRecord> groups(a.groups);
      std::memcpy(groups.data(), plan, a.groups * sizeof(bench::GroupRecord));
      plan += a.groups * sizeof(bench::GroupRecord);
      article(a, groups.data());
    }
    while (::read(fd, buf, sizeof buf) > 0) {
    }
    ::close(fd);
    for (auto& [name, kfd] : kept) {
      if (::fsync(kfd) != 0) die(name);
      ::close(kfd);
    }
    kept.clear();
    if (created) {
      int d = ::open(net_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (d < 0 || ::fsync(d) != 0) die(net_dir);
      ::close(d);
    }
    ::unlink(data_name.c_str());
    const std::string base = data_name.substr(0, data_name.size() - 3);
    ::unlink((base + "XQT").c_str());
    ::unlink((base + "CMD").c_str());
  }

  std::vector<std::string> search(const std::string& where, const std::string& prefix,
                                  const std::string& suffix) {
    std::vector<std::string> names;
    DIR* d = ::opendir(where.c_str());
    if (d == nullptr) die(where);
    while (const dirent* e = ::readdir(d)) {
      std::string n = e->d_name;
      if (n.size() >= prefix.size() + suffix.size() && n.compare(0, prefix.size(), prefix) == 0 &&
          n.compare(n.size() - suffix.size(), suffix.size(), suffix) == 0) {
        names.push_back(n);
      }
    }
    ::closedir(d);
    std::sort(names.begin(), names.end());
    return names;
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  FloorRun run;
  run.dir = std::string(argv[1]) + "/";
  run.map_name = run.dir + "bbs/NEWS.LST";
  run.tmp_dir = run.dir + "tmp/";
  run.net_dir = run.dir + "net/";
  std::memset(run.packet.data(), 'x', run.packet.size());
  // The configuration the run starts from.
  read_all(run.dir + "bbs/TAMB.INI");
  read_all(run.dir + "bbs/CONFIG.DAT");
  const std::string plan_bytes = read_all(run.dir + "plan");
  const char* plan = plan_bytes.data();
  const std::string spool = run.dir + "spool/";
  for (const std::string& name : run.search(spool, "D", ".DAT")) run.batch(spool + name, plan);
  for (const std::string& name : run.search(run.tmp_dir, "TMP", ".$$$"))
    ::unlink((run.tmp_dir + name).c_str());
  std::fflush(stdout);
  return 0;
}
