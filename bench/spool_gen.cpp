// Writes a synthetic BBS and news spool for timing tolvan:
//
//   spool_gen DIR ARTICLES MAP_LINES BATCHES [CROSSPOST_PERCENT [BIG_PER_MILLE]]
//
// DIR/bbs/      TAMB.INI, NEWS.LST (MAP_LINES entries), CONFIG.DAT
// DIR/spool/    BATCHES data files Dnnnnn.DAT with their .XQT companions
// DIR/net/      empty network directory
// DIR/tmp/      empty temporary directory
// DIR/cwd/      empty working directory
// DIR/plan      what a run does with the spool, for tolvan_floor
//
// ARTICLES is a count, or a size of spool with the suffix M (megabytes of
// data files), such as 100M.  CROSSPOST_PERCENT of the articles (20 unless
// given) carry two or three newsgroups, the others one; BIG_PER_MILLE of
// them (1 unless given) have bodies over 32000 bytes.  Most newsgroups map
// to numbered or named subtypes, some to NONE, some are not in the map.  The
// same arguments always give the same bytes.  Prints the number of articles
// and of data file bytes written.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/plan.h"
#include "bench/random.h"

namespace {

bench::RandomSource chance(0x2545F4914F6CDD1DULL);
std::uint32_t next(std::uint32_t bound) { return chance.next(bound); }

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

// The subtype text of map line i.
std::string subtype_of(std::uint32_t i) {
  if (i % 10 == 9) return "NONE";
  if (i % 3 == 0) {
    std::string named = "G";
    named += std::to_string(i % 1000);
    return named;
  }
  return std::to_string(i + 1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5 || argc > 7) {
    std::fprintf(stderr,
                 "usage: %s DIR ARTICLES|SIZEM MAP_LINES BATCHES [CROSSPOST_PERCENT [BIG_PER_MILLE]]\n",
                 argv[0]);
    return 2;
  }
  const std::filesystem::path dir = std::filesystem::absolute(argv[1]);
  const std::size_t arg_len = std::strlen(argv[2]);
  const bool by_size = arg_len > 0 && (argv[2][arg_len - 1] == 'M' || argv[2][arg_len - 1] == 'm');
  const std::uint64_t target_bytes =
      by_size ? static_cast<std::uint64_t>(std::atoll(argv[2])) * 1000000ULL : 0;
  const long articles = by_size ? 0 : std::atol(argv[2]);
  const std::uint32_t map_lines = static_cast<std::uint32_t>(std::atol(argv[3]));
  const long batches = std::atol(argv[4]);
  const std::uint32_t crosspost = argc > 5 ? static_cast<std::uint32_t>(std::atol(argv[5])) : 20;
  const std::uint32_t big = argc > 6 ? static_cast<std::uint32_t>(std::atol(argv[6])) : 1;
  if ((by_size ? target_bytes == 0 : articles < 1) || map_lines < 1 || batches < 1) return 2;
  for (const char* sub : {"bbs", "spool", "net", "tmp", "cwd"})
    std::filesystem::create_directories(dir / sub);

  write(dir / "bbs/TAMB.INI", "[DRELL]\r\nLOGFILE=Yes\r\nGATEWAY bench.example " + (dir / "net/").string() +
                                  " " + (dir / "spool/").string() + " 1 28\r\n");
  std::string map = "; bench map\r\n";
  for (std::uint32_t i = 0; i < map_lines; ++i) {
    map += subtype_of(i) + " " + group_name(i) + " ; area " + std::to_string(i) + "\r\n";
  }
  write(dir / "bbs/NEWS.LST", map);
  std::string config(5660, '\0');
  const std::string tmp = (dir / "tmp/").string();
  config.replace(367, tmp.size(), tmp);
  write(dir / "bbs/CONFIG.DAT", config);

  std::ofstream plan(dir / "plan", std::ios::binary | std::ios::trunc);
  std::uint64_t bytes = 0;
  const long per_batch = by_size ? 0 : (articles + batches - 1) / batches;
  const std::uint64_t bytes_per_batch = by_size ? (target_bytes + batches - 1) / batches : 0;
  long made = 0;
  for (long b = 0; b < batches; ++b) {
    if (by_size ? bytes >= target_bytes : made >= articles) break;
    std::string batch;
    std::string records;
    std::uint32_t in_batch = 0;
    for (long a = 0; by_size ? batch.size() < bytes_per_batch : (a < per_batch && made < articles);
         ++a, ++made) {
      std::string groups;
      const std::uint32_t n = next(100) < crosspost ? 2 + next(2) : 1;
      std::string kinds;
      std::string subtypes[3];
      for (std::uint32_t g = 0; g < n; ++g) {
        // One in eight names lies outside the map.
        std::uint32_t k = next(map_lines + map_lines / 8 + 1);
        if (g > 0) groups += ',';
        groups += group_name(k);
        if (k >= map_lines) {
          kinds += static_cast<char>(bench::kGroupUnmapped);
        } else if (subtype_of(k) == "NONE") {
          kinds += static_cast<char>(bench::kGroupNone);
        } else if (subtype_of(k)[0] == 'G') {
          kinds += static_cast<char>(bench::kGroupNamed);
          subtypes[g] = subtype_of(k);
        } else {
          kinds += static_cast<char>(bench::kGroupNumbered);
        }
      }
      std::string body;
      std::uint64_t staged = 0;
      const bool huge = next(1000) < big;
      const std::uint32_t lines = huge ? 1000 + next(300) : 5 + next(40);
      for (std::uint32_t l = 0; l < lines; ++l) {
        std::string line(1 + next(70), static_cast<char>('a' + next(26)));
        body += line + "\n";
        staged += line.size() + 2;
      }
      const std::string from = "user" + std::to_string(made % 500) + "@site.example (A User)";
      const std::string subject = "Article number " + std::to_string(made);
      const std::string date = "22 Dec 2026 09:10:00 GMT";
      std::string article;
      article.append("Path: hub!site").append(std::to_string(made % 97)).append("!user\n");
      article.append("From: ").append(from).append("\n");
      article.append("Newsgroups: ").append(groups).append("\n");
      article.append("Subject: ").append(subject).append("\n");
      article.append("Date: ").append(date).append("\n");
      article.append("Message-ID: <").append(std::to_string(made)).append("@site.example>\n");
      article.append("Lines: ").append(std::to_string(lines)).append("\n\n").append(body);
      batch.append("#! rnews ").append(std::to_string(article.size())).append("\n").append(article);

      bench::ArticleRecord rec{};
      rec.staged = static_cast<std::uint32_t>(staged);
      rec.groups = static_cast<std::uint8_t>(n);
      records.append(reinterpret_cast<const char*>(&rec), sizeof rec);
      const std::uint16_t texts = static_cast<std::uint16_t>(from.size() + subject.size() + date.size() + 5);
      for (std::uint32_t g = 0; g < n; ++g) {
        bench::GroupRecord gr{};
        gr.kind = static_cast<std::uint8_t>(kinds[g]);
        gr.texts =
            static_cast<std::uint16_t>(texts + (gr.kind == bench::kGroupNamed ? subtypes[g].size() + 1 : 0));
        records.append(reinterpret_cast<const char*>(&gr), sizeof gr);
      }
      ++in_batch;
    }
    char name[32];
    std::snprintf(name, sizeof name, "D%05ld", b);
    write(dir / "spool" / (std::string(name) + ".DAT"), batch);
    write(dir / "spool" / (std::string(name) + ".XQT"), "rnews\n");
    bytes += batch.size();
    bench::BatchRecord br{};
    br.articles = in_batch;
    plan.write(reinterpret_cast<const char*>(&br), sizeof br);
    plan.write(records.data(), static_cast<std::streamsize>(records.size()));
  }
  if (!plan) {
    std::fprintf(stderr, "cannot write the plan\n");
    return 1;
  }
  std::printf("%ld %llu\n", made, static_cast<unsigned long long>(bytes));
  return 0;
}
