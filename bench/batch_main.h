// The main of a news batch generator: "#! rnews N" lines, each before its
// article, written to standard output.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace bench {

// Takes MEGABYTES from the command line and writes article(0), article(1),
// ..., each behind its rnews line, until about MEGABYTES million bytes are
// out; 2 on a wrong command line, 1 when standard output fails.
template <typename Article>
int batch_main(int argc, char** argv, const char* name, Article article) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s MEGABYTES\n", name);
    return 2;
  }
  const std::uint64_t target = std::strtoull(argv[1], nullptr, 10) * 1000000ULL;
  std::uint64_t written = 0;
  for (unsigned n = 0; written < target; ++n) {
    const std::string a = article(n);
    const std::string head = "#! rnews " + std::to_string(a.size()) + "\n";
    std::fwrite(head.data(), 1, head.size(), stdout);
    std::fwrite(a.data(), 1, a.size(), stdout);
    written += head.size() + a.size();
  }
  // A write that failed before the last one is no success either.
  return std::fflush(stdout) == 0 && std::ferror(stdout) == 0 ? 0 : 1;
}

}  // namespace bench
