// Writes a synthetic BBS and news spool for timing tolvan:
//
//   spool_gen DIR ARTICLES MAP_LINES BATCHES
//
// DIR/bbs/      TAMB.INI, NEWS.LST (MAP_LINES entries), CONFIG.DAT
// DIR/spool/    BATCHES data files Dnnnnn.DAT with their .XQT companions
// DIR/net/      empty network directory
// DIR/tmp/      empty temporary directory
// DIR/cwd/      empty working directory
//
// Articles carry one to three newsgroups: most mapped to numbered or named
// subtypes, some to NONE, some not in the map at all.  The same arguments
// always give the same bytes.  Prints the number of articles and of data
// file bytes written.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::uint64_t state = 0x2545F4914F6CDD1DULL;
std::uint32_t next(std::uint32_t bound) {
  state ^= state << 13;
  state ^= state >> 7;
  state ^= state << 17;
  return static_cast<std::uint32_t>(state % bound);
}

std::string group_name(std::uint32_t i) {
  std::string name = "bench.area";
  name.append(std::to_string(i)).append(".talk");
  return name;
}

void write(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", p.c_str());
    std::exit(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s DIR ARTICLES MAP_LINES BATCHES\n", argv[0]);
    return 2;
  }
  const std::filesystem::path dir = std::filesystem::absolute(argv[1]);
  const long articles = std::atol(argv[2]);
  const std::uint32_t map_lines = static_cast<std::uint32_t>(std::atol(argv[3]));
  const long batches = std::atol(argv[4]);
  if (articles < 1 || map_lines < 1 || batches < 1) return 2;
  for (const char* sub : {"bbs", "spool", "net", "tmp", "cwd"}) std::filesystem::create_directories(dir / sub);

  write(dir / "bbs/TAMB.INI", "[DRELL]\r\nLOGFILE=Yes\r\nGATEWAY bench.example " + (dir / "net/").string() + " " +
                                  (dir / "spool/").string() + " 1 28\r\n");
  std::string map = "; bench map\r\n";
  for (std::uint32_t i = 0; i < map_lines; ++i) {
    std::string subtype;
    if (i % 10 == 9) {
      subtype = "NONE";
    } else if (i % 3 == 0) {
      subtype = "G";
      subtype += std::to_string(i % 1000);
    } else {
      subtype = std::to_string(i + 1);
    }
    map += subtype + " " + group_name(i) + " ; area " + std::to_string(i) + "\r\n";
  }
  write(dir / "bbs/NEWS.LST", map);
  std::string config(5660, '\0');
  const std::string tmp = (dir / "tmp/").string();
  config.replace(367, tmp.size(), tmp);
  write(dir / "bbs/CONFIG.DAT", config);

  std::uint64_t bytes = 0;
  const long per_batch = (articles + batches - 1) / batches;
  long made = 0;
  for (long b = 0; b < batches && made < articles; ++b) {
    std::string batch;
    for (long a = 0; a < per_batch && made < articles; ++a, ++made) {
      std::string groups;
      const std::uint32_t n = 1 + next(3);
      for (std::uint32_t g = 0; g < n; ++g) {
        // One in eight names lies outside the map.
        std::uint32_t k = next(map_lines + map_lines / 8 + 1);
        if (g > 0) groups += ',';
        groups += group_name(k);
      }
      std::string body;
      const std::uint32_t lines = 5 + next(40);
      for (std::uint32_t l = 0; l < lines; ++l) {
        body += std::string(1 + next(70), static_cast<char>('a' + next(26))) + "\n";
      }
      std::string article;
      article.append("Path: hub!site").append(std::to_string(made % 97)).append("!user\n");
      article.append("From: user").append(std::to_string(made % 500)).append("@site.example (A User)\n");
      article.append("Newsgroups: ").append(groups).append("\n");
      article.append("Subject: Article number ").append(std::to_string(made)).append("\n");
      article.append("Date: 22 Dec 2026 09:10:00 GMT\n");
      article.append("Message-ID: <").append(std::to_string(made)).append("@site.example>\n");
      article.append("Lines: ").append(std::to_string(lines)).append("\n\n").append(body);
      batch.append("#! rnews ").append(std::to_string(article.size())).append("\n").append(article);
    }
    char name[32];
    std::snprintf(name, sizeof name, "D%05ld", b);
    write(dir / "spool" / (std::string(name) + ".DAT"), batch);
    write(dir / "spool" / (std::string(name) + ".XQT"), "rnews\n");
    bytes += batch.size();
  }
  std::printf("%ld %llu\n", made, static_cast<unsigned long long>(bytes));
  return 0;
}
