#include "tolvan/driver.h"

#include <memory>

#include "common/fatal.h"
#include "common/format.h"
#include "common/program_dir.h"
#include "platform/binary_file.h"
#include "platform/console.h"
#include "platform/dir_search.h"
#include "platform/text_reader.h"
#include "platform/text_writer.h"
#include "tolvan/article_post.h"
#include "tolvan/batch_parse.h"
#include "tolvan/config_dat.h"
#include "tolvan/flush_list.h"
#include "tolvan/temp_name.h"

namespace tolvan {
namespace {

// Stages each article's body in a temporary article file and posts it.
class article_stager : public article_sink {
 public:
  article_stager(run_state& st, flush_list& touched) : st_(st), touched_(touched) {}

  void begin_body() override {
    tmp_ = create_temp_file(temp_candidates(st_.tmp_env, st_.tempdir));
    if (!tmp_.writer) cannot_open();
    staged_ = 0;
  }

  void body_line(std::string_view line) override {
    // Once the body is over the limit its article is skipped, so the rest
    // of it is only counted, not written.
    if (staged_ <= kMaxArticle && !tmp_.writer->write(line)) cannot_write();
    staged_ += static_cast<std::int64_t>(line.size()) + (!line.empty() && line.back() == '\n' ? 1 : 0);
  }

  void end_body(const article_header& header) override {
    if (!tmp_.writer->close()) cannot_write();
    tmp_.writer.reset();
    if (staged_ > kMaxArticle) {
      dos::print("Message too big, skipping.\n");
      return;  // the file stays until the sweep
    }
    auto body = dos::BinaryFile::open_read(tmp_.name);
    if (!body) cannot_open();
    post_article(st_.path, *body, header, st_.gateway, st_.pkt_num, touched_, st_.packet_files);
    body.reset();
    dos::remove_file(tmp_.name);
  }

 private:
  [[noreturn]] void cannot_open() const {
    drell::fail(drell::format("Could not open temporary file %s. Exiting.\n", tmp_.name.c_str()));
  }
  [[noreturn]] void cannot_write() const {
    drell::fail(drell::format("Could not write temporary file %s. Exiting.\n", tmp_.name.c_str()));
  }

  run_state& st_;
  flush_list& touched_;
  temp_file tmp_;
  std::int64_t staged_ = 0;  // bytes of the body as staged, line ends as CR LF
};

[[noreturn]] void cannot_read(const std::string& name) {
  drell::fail(drell::format("Could not read %s, exiting.\n", name.c_str()));
}

}  // namespace

void data_file_pass(run_state& st, const std::string& data_name) {
  auto batch = dos::TextReader::open(data_name);
  if (!batch) drell::fail(drell::format("Could not open %s, exiting.\n", data_name.c_str()));

  const long count = count_articles(*batch);
  if (batch->failed() || !batch->rewind()) cannot_read(data_name);
  if (st.logging != 0) {
    dos::print(drell::format("Reading %ld articles from %s\n", count, data_name.c_str()));
  }

  flush_list touched;
  article_stager stager(st, touched);
  if (!parse_batch(*batch, st.header, stager)) cannot_read(data_name);
  batch.reset();

  // The packets of this batch go to disk before the batch itself goes.
  std::string unflushed;
  if (!touched.flush_all(unflushed)) {
    drell::fail(drell::format("Could not flush %s to disk, exiting.\n", unflushed.c_str()));
  }
  dos::remove_file(data_name);
  const std::string base = data_name.substr(0, data_name.rfind('.') + 1);
  dos::remove_file(base + "XQT");
  dos::remove_file(base + "CMD");
}

void sweep(const std::string& tempdir) {
  const std::string prefix = directory_prefix(tempdir);
  dos::DirSearch leftovers(prefix + "TMP*.$$$");
  std::string name;
  while (leftovers.next(name)) dos::remove_file(prefix + name);
}

void gateway_pass(run_state& st, std::int16_t n) {
  drell::get_gate(st.path, n, st.gateway);
  dos::DirSearch batches(st.gateway.spooldir + "*.DAT");
  std::string name;
  if (!batches.next(name)) return;
  do {
    data_file_pass(st, st.gateway.spooldir + name);
  } while (batches.next(name));
  sweep(st.tempdir);
}

void run(std::string_view argv0, std::optional<std::string> tmp_env) {
  run_state st;
  st.tmp_env = std::move(tmp_env);
  dos::clear_screen();
  st.path = drell::program_directory(argv0);
  drell::read_ini(st.path, st.logging);
  st.tempdir = read_tempdir(st.path);
  st.gatenum = drell::count_gateways(st.path);
  for (unsigned n = 1; n <= st.gatenum; ++n) gateway_pass(st, static_cast<std::int16_t>(n));
}

}  // namespace tolvan
