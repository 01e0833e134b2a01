/*
 * Turns a batch into converted articles for the one thread that calls read(). That thread cuts the
 * batch into runs, queues them for the workers and gives out the run at the front of the window,
 * so the order of the batch holds whichever run is finished first. mutex_ guards window_,
 * waiting_, window_bytes_, stopping_ and the done flag of a queued run; the block, the framing
 * check and the output buffer belong to the reading thread and need no lock.
 */
#include "newsdrop/converted_batch.h"

#include <algorithm>
#include <cstring>
#include <system_error>

#include "common/fatal.h"
#include "common/format.h"
#include "newsdrop/batch_form.h"

namespace newsdrop {
namespace {

constexpr std::size_t kBlock = 64 * 1024;
constexpr unsigned kMostWorkers = 4;
constexpr std::size_t kWindowRuns = 2 * kMostWorkers;

}  // namespace

ConvertedBatch::ConvertedBatch(ByteSource& batch, ArticleConverter& converter, std::string whose, bool plain)
    : batch_(batch), converter_(converter), whose_(std::move(whose)), block_(kBlock) {
  // hardware_concurrency() may give 0 when the count is unknown; the clamp makes that 1, and 16
  // becomes 4.
  const unsigned workers = plain ? 0 : std::clamp(std::thread::hardware_concurrency(), 1u, kMostWorkers);
  // All converters are made before the first thread starts: each thread keeps a reference into
  // this vector, which must not grow after that.
  for (unsigned i = 0; i < workers; ++i) converters_.push_back(converter_.another());
  // Threads that cannot be started (memory or a process limit) are done
  // without: with none, the runs are converted in this thread.
  try {
    for (auto& c : converters_) workers_.emplace_back([this, &c] { work(*c); });
  } catch (const std::system_error&) {
  }
}

ConvertedBatch::~ConvertedBatch() {
  {
    // Set under the lock, so that a worker about to sleep cannot miss it. Workers finish the run
    // in hand and leave the queued ones.
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  work_ready_.notify_all();
  for (auto& t : workers_) t.join();
}

// Touches nothing but the run and the converter it is given, so it runs without the lock. A note
// keeps the article's place in the run, from 0, because the number in the batch is known only when
// the run is given out.
void ConvertedBatch::convert_run(Run& run, ArticleConverter& converter) {
  std::string out;
  std::vector<std::pair<std::size_t, std::string>> notes;
  std::size_t at = 0;
  for (std::size_t k = 0; k < run.sizes.size(); ++k) {
    const std::string_view article = std::string_view(run.in).substr(at, run.sizes[k]);
    at += run.sizes[k];
    std::string said;
    const std::string converted = converted_or_as_it_came(converter, article, said);
    out += rnews_line(static_cast<long long>(converted.size()));
    out += converted;
    if (!said.empty()) notes.emplace_back(k, std::move(said));
  }
  run.out = std::move(out);
  run.notes = std::move(notes);
  run.in = std::string();
}

void ConvertedBatch::work(ArticleConverter& converter) {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    work_ready_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
    if (stopping_) return;
    // The pointer stays good without the lock: window_ owns the run, and read() takes it out only
    // once it is done.
    Run* run = waiting_.front();
    waiting_.pop_front();
    lock.unlock();
    // The run is this worker's alone until it is marked done.  A failure
    // (memory running out) stops the drop in the reading thread.
    try {
      convert_run(*run, converter);
    } catch (...) {
      run->failed = std::current_exception();
    }
    lock.lock();
    // Set after a failure too, or read() would wait for this run forever.
    run->done = true;
    work_done_.notify_all();
  }
}

void ConvertedBatch::broken() const {
  drell::fail(drell::format("%s %s.\n", whose_.c_str(), framing_.error().c_str()));
}

// The view points into block_ and holds until the next block is read. It may be shorter than
// `most`, so callers loop. Every byte passes the framing check here, once and in order.
bool ConvertedBatch::next(std::string_view& bytes, std::size_t most) {
  if (block_at_ == block_end_) {
    if (ended_ || failed_) return false;
    const long n = batch_.read(block_.data(), block_.size());
    if (n < 0) {
      failed_ = true;
      return false;
    }
    if (n == 0) {
      ended_ = true;
      if (!framing_.end()) broken();
      return false;
    }
    block_at_ = 0;
    block_end_ = static_cast<std::size_t>(n);
  }
  bytes = std::string_view(block_.data() + block_at_, std::min(most, block_end_ - block_at_));
  block_at_ += bytes.size();
  if (!framing_.feed(bytes)) broken();
  return true;
}

// A line may span blocks: "#! rn" at the end of one and "ews 120\n" at the start of the next are
// joined here. Asking next() for 0 bytes only loads a block, so that the line feed can be looked
// for before anything is taken.
bool ConvertedBatch::take_line(std::string& line) {
  // The framing check stops the drop on anything but an rnews line.
  line.clear();
  std::string_view bytes;
  while (line.empty() || line.back() != '\n') {
    if (block_at_ < block_end_) {
      const char* start = block_.data() + block_at_;
      const void* lf = std::memchr(start, '\n', block_end_ - block_at_);
      const std::size_t n = lf ? static_cast<const char*>(lf) - start + 1 : block_end_ - block_at_;
      if (!next(bytes, n)) return false;
    } else if (!next(bytes, 0)) {
      return false;
    }
    line.append(bytes);
  }
  return true;
}

// Ends a run at the first article that brings it to kRunBytes: of articles of 100 KB each, the
// third does. An article over the limit gets a run with only its line, its bytes staying unread in
// the batch.
bool ConvertedBatch::take_run() {
  auto run = std::make_unique<Run>();
  std::string line = std::move(pending_line_);
  pending_line_.clear();
  // The bytes of the batch in the run, rnews lines included: a run of
  // empty articles is bounded too.
  std::size_t taken = 0;
  for (;;) {
    if (line.empty() && !take_line(line)) break;
    // The framing check has taken the line: it is one.
    std::uint64_t size = 0;
    rnews_count(std::string_view(line).substr(0, line.size() - 1), size);
    if (size > kConvertLimit) {
      if (!run->sizes.empty()) {
        pending_line_ = std::move(line);  // alone, in a run of its own
        break;
      }
      run->stream = size;
      run->line = std::move(line);
      run->done = true;
      break;
    }
    std::string_view bytes;
    const std::size_t start = run->in.size();
    while (run->in.size() - start < size) {
      if (!next(bytes, static_cast<std::size_t>(size - (run->in.size() - start)))) break;
      run->in.append(bytes);
    }
    // The partial article gets no entry in sizes, so convert_run() never sees it.
    if (run->in.size() - start < size) break;  // the read failed
    run->sizes.push_back(static_cast<std::size_t>(size));
    taken += line.size() + static_cast<std::size_t>(size);
    line.clear();
    if (taken >= kRunBytes) break;
  }
  if (run->sizes.empty() && run->stream == 0) return false;
  run->held = taken;
  if (workers_.empty() && run->stream == 0) {
    convert_run(*run, converter_);
    run->done = true;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  window_bytes_ += run->held;
  // Queued before the move below, which leaves `run` empty.
  if (run->stream == 0 && !run->done) waiting_.push_back(run.get());
  window_.push_back(std::move(run));
  work_ready_.notify_one();
  return true;
}

// Reads ahead while the window has room; a large article, streamed, is
// read only when it is given out.
void ConvertedBatch::fill_window() {
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Nothing may be read past a streamed article's line: its body comes next in the batch and
      // would be taken for an rnews line. Without workers one run at a time is enough, as it is
      // converted on being read.
      if (!window_.empty() && (workers_.empty() || window_.size() >= kWindowRuns ||
                               window_bytes_ >= kWindowBytes || window_.back()->stream > 0))
        return;
    }
    if (!take_run()) return;
  }
}

// Gives what is left in out_ first, then the body of a large article straight from the batch, and
// only then takes another run. So a large article's line always goes out ahead of its bytes.
long ConvertedBatch::read(char* data, std::size_t size) {
  if (size == 0) return 0;
  while (out_at_ == out_.size()) {
    if (failed_) return -1;
    if (stream_left_ > 0) {
      std::string_view bytes;
      // After a failed read the next turn of the loop returns -1.
      if (!next(bytes, static_cast<std::size_t>(std::min<std::uint64_t>(stream_left_, size)))) continue;
      stream_left_ -= bytes.size();
      std::memcpy(data, bytes.data(), bytes.size());
      return static_cast<long>(bytes.size());
    }
    fill_window();
    std::unique_ptr<Run> run;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      if (window_.empty()) return failed_ ? -1 : 0;
      // Waits for the front run alone, even when later ones are done.
      work_done_.wait(lock, [this] { return window_.front()->done; });
      run = std::move(window_.front());
      window_.pop_front();
      window_bytes_ -= run->held;
    }
    if (run->failed) std::rethrow_exception(run->failed);
    out_at_ = 0;
    if (run->stream > 0) {
      ++number_;
      out_ = std::move(run->line);
      stream_left_ = run->stream;
    } else {
      // Told from the reading thread, so notes come in batch order. With 40 articles given out, k
      // = 2 is article 43.
      for (const auto& [k, notes] : run->notes) converter_.tell(number_ + k + 1, notes);
      number_ += run->sizes.size();
      out_ = std::move(run->out);
    }
  }
  const std::size_t n = std::min(size, out_.size() - out_at_);
  std::memcpy(data, out_.data() + out_at_, n);
  out_at_ += n;
  return static_cast<long>(n);
}

}  // namespace newsdrop
