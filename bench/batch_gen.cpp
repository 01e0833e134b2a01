// Writes one synthetic news batch of about MEGABYTES million bytes to
// standard output, for timing the news drop:
//
//   batch_gen MEGABYTES
//
// Articles of a few hundred to a few thousand bytes of words drawn from a
// small vocabulary, so that the batch compresses about as well as news
// text does.  The same argument always gives the same bytes.
#include <cstdint>
#include <string>

#include "bench/batch_main.h"
#include "bench/random.h"

namespace {

bench::RandomSource chance(0x9E3779B97F4A7C15ULL);
std::uint32_t next(std::uint32_t bound) { return chance.next(bound); }

const char* const kWords[] = {
    "the",     "of",      "and",       "a",       "to",     "in",       "is",       "you",
    "that",    "it",      "he",        "was",     "for",    "on",       "are",      "as",
    "with",    "his",     "they",      "at",      "be",     "this",     "have",     "from",
    "or",      "one",     "had",       "by",      "word",   "but",      "not",      "what",
    "all",     "were",    "we",        "when",    "your",   "can",      "said",     "there",
    "use",     "an",      "each",      "which",   "kernel", "compiler", "modem",    "batch",
    "gateway", "posting", "newsgroup", "article", "thread", "reply",    "question", "answer",
    "version", "patch",   "release",   "driver",  "memory", "packet",   "network",  "system"};
constexpr std::uint32_t kWordCount = sizeof kWords / sizeof kWords[0];

std::string line_of_words() {
  std::string s;
  while (s.size() < 60) {
    s += kWords[next(kWordCount)];
    s += next(12) == 0 ? ". " : " ";
  }
  s.back() = '\n';
  return s;
}

// One article: a header, then 5 to 64 lines of words.
std::string article(unsigned n) {
  std::string article = "Path: hub!site" + std::to_string(next(500)) + "!user\nFrom: user" +
                        std::to_string(next(5000)) + "@site.example\nNewsgroups: comp.group" +
                        std::to_string(next(300)) + "\nSubject: " + line_of_words() + "Message-ID: <" +
                        std::to_string(n) + "@site.example>\nDate: Mon, 7 Jan 1991 09:05:03 GMT\n\n";
  for (std::uint32_t lines = 5 + next(60); lines > 0; --lines) article += line_of_words();
  return article;
}

}  // namespace

int main(int argc, char** argv) { return bench::batch_main(argc, argv, "batch_gen", article); }
