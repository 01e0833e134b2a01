// A news batch whose articles are converted on their way to the spool.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "newsdrop/article_converter.h"
#include "newsdrop/batch_framing.h"
#include "newsdrop/byte_source.h"

namespace newsdrop {

// Reads a batch from `batch` article by article (its "#! rnews N" line and
// the N bytes after it) and gives each, in the order of the batch, as
// "#! rnews M" and the M bytes that `converter` makes of it.  Articles are
// converted on a few threads at once, each with a converter of its own, in
// runs of about kRunBytes; a window of a few runs (at most about
// kWindowBytes of articles, but always one) is held in memory, however
// large the batch.  `plain`: each run is converted in the reading thread
// as it is read, one after the other, with the same result.  An article over
// kConvertLimit bytes is given as it came, streamed.  A batch whose counts
// do not frame it whole stops the drop (drell::fail), its message beginning
// with `whose`.
class ConvertedBatch : public ByteSource {
 public:
  ConvertedBatch(ByteSource& batch, ArticleConverter& converter, std::string whose, bool plain = false);
  ~ConvertedBatch() override;
  ConvertedBatch(const ConvertedBatch&) = delete;
  ConvertedBatch& operator=(const ConvertedBatch&) = delete;

  long read(char* data, std::size_t size) override;
  std::string error() const override { return batch_.error(); }

  static constexpr std::size_t kRunBytes = 256 * 1024;
  static constexpr std::size_t kWindowBytes = 16 * 1024 * 1024;

 private:
  // A run of articles on its way: read, converted by a worker, given out.
  struct Run {
    std::string in;                                          // the articles, one after the other
    std::vector<std::size_t> sizes;                          // their sizes
    std::string out;                                         // each converted, behind its rnews line
    std::vector<std::pair<std::size_t, std::string>> notes;  // by place in the run
    std::size_t held = 0;                                    // its bytes as read, counted in the window
    bool done = false;
    std::uint64_t stream = 0;   // > 0: an article over the limit, alone, passed as it came
    std::string line;           // its rnews line
    std::exception_ptr failed;  // what stopped a worker on it, raised when it is given out
  };

  // The next bytes of the batch, fed to the framing check; false at its
  // end or on a failed read.
  bool next(std::string_view& bytes, std::size_t most);
  // Reads the next run into the window; false at the end of the batch.
  bool take_run();
  // Reads an article's rnews line into `line`; false at the end.
  bool take_line(std::string& line);
  void fill_window();
  void work(ArticleConverter& converter);
  // Converts the articles of `run` into its `out` and `notes`.
  static void convert_run(Run& run, ArticleConverter& converter);
  [[noreturn]] void broken() const;

  ByteSource& batch_;
  ArticleConverter& converter_;
  std::string whose_;
  BatchFraming framing_;
  std::vector<char> block_;
  std::size_t block_at_ = 0, block_end_ = 0;
  bool ended_ = false, failed_ = false;
  std::uint64_t number_ = 0;  // articles given out

  std::string out_;  // what is made and not yet read
  std::size_t out_at_ = 0;
  std::uint64_t stream_left_ = 0;  // bytes of a large article still to pass

  std::mutex mutex_;
  std::condition_variable work_ready_, work_done_;
  std::deque<std::unique_ptr<Run>> window_;  // in the order of the batch
  std::deque<Run*> waiting_;                 // not yet taken by a worker
  std::string pending_line_;                 // an rnews line read for the next run
  std::size_t window_bytes_ = 0;
  bool stopping_ = false;
  std::vector<std::unique_ptr<ArticleConverter>> converters_;
  std::vector<std::thread> workers_;
};

}  // namespace newsdrop
