// One news batch dropped into a spool directory as uuxqt hands it over:
// plain or compressed (compress, gzip, bzip2), announced by an unbatch line
// or bare, a batch or a bare article.
//
// Checked: the drop either stops with one of its messages and leaves the
// spool empty, or leaves exactly one new "*.DAT" file there: for plain
// input the input itself, framed with its "#! rnews" line when it is a bare
// article; for compressed input a batch, or one framed article whose line
// gives its size.  Whatever is spooled is whole: read by its "#! rnews N"
// lines, it is articles of exactly N bytes each, to its very end.  Files
// are limited to 16 MB, so that a small input that unpacks to a huge one
// stops on a failed write.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/fatal.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/rnews_counts.h"
#include "newsdrop/batch_form.h"
#include "newsdrop/byte_source.h"
#include "newsdrop/drop.h"
#include "tests/newsdrop/memory_source.h"

namespace {

constexpr rlim_t kFileLimit = 16 << 20;

const std::string& spool() {
  static const std::string dir = [] {
    const std::string d = fuzz::private_dir() + "SPOOL/";
    fuzz::check(::mkdir(d.c_str(), 0700) == 0, "cannot make the spool directory");
    ::setenv("TMPDIR", fuzz::private_dir().c_str(), 1);
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {kFileLimit, kFileLimit};
    fuzz::check(::setrlimit(RLIMIT_FSIZE, &limit) == 0, "cannot limit file sizes");
    return d;
  }();
  return dir;
}

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// A batch, or one framed article whose "#! rnews N" line gives its size.
void check_unpacked(const std::string& content) {
  fuzz::check(!content.empty(), "an empty data file");
  if (starts_with(content, "#! rnews ")) {
    const std::size_t lf = content.find('\n');
    if (lf != std::string::npos) {
      const std::string line = content.substr(0, lf + 1);
      const std::size_t size = content.size() - line.size();
      if (line == newsdrop::rnews_line(static_cast<long long>(size))) return;
    }
  }
  fuzz::check(newsdrop::is_batch(content), "unpacked data neither a batch nor a framed article");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::quiet_stdout();
  const std::string& dir = spool();
  const std::string_view input = fuzz::as_text(data, size);
  // The input, handed over in blocks of an odd size.
  newsdrop_test::MemorySource in(input, 777);
  std::string path, message;
  try {
    path = newsdrop::drop_batch(fuzz::names(), in, dir);
  } catch (const drell::FatalError& e) {
    message = e.message;
  }
  const std::vector<std::string> names = fuzz::entries(dir);
  if (!message.empty() || path.empty()) {
    fuzz::check(names.empty(), "a drop that stopped or had nothing to spool left a file");
    fuzz::check(message.empty() || starts_with(message, "Unknown batch type \"") ||
                    starts_with(message, "Could not unpack standard input: ") ||
                    starts_with(message, "The batch on standard input ") ||
                    starts_with(message, "The unpacked batch ") || starts_with(message, "less than ") ||
                    starts_with(message, "Could not write "),
                "a drop stopped with an unexpected message");
    fuzz::check(!message.empty() || size == 0 ||
                    newsdrop::classify_input(input.substr(0, newsdrop::kHeadSize)).form ==
                        newsdrop::InputForm::kCompressed,
                "plain input that spooled nothing");
    return 0;
  }
  fuzz::check(names.size() == 1 && path == dir + names[0] && starts_with(names[0], "N") &&
                  names[0].size() > 4 && names[0].substr(names[0].size() - 4) == ".DAT",
              "a drop that did not leave exactly one data file");
  std::ifstream file(path, std::ios::binary);
  const std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  ::unlink(path.c_str());
  std::vector<std::string_view> articles;
  fuzz::check(fuzz::articles_by_counts(content, std::string_view::npos, articles),
              "a spooled batch that is not whole by its counts");
  const newsdrop::InputHead head = newsdrop::classify_input(input.substr(0, newsdrop::kHeadSize));
  if (head.form == newsdrop::InputForm::kPlain) {
    const std::string expected =
        newsdrop::is_batch(input) ? std::string(input)
                                  : newsdrop::rnews_line(static_cast<long long>(size)) + std::string(input);
    fuzz::check(content == expected, "plain input not spooled as it came, or not framed");
  } else {
    check_unpacked(content);
  }
  return 0;
}
