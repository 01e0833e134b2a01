#include "tolvan/driver.h"

#include <memory>

#include "common/directory_name.h"
#include "common/fatal.h"
#include "common/format.h"
#include "common/program_dir.h"
#include "platform/binary_file.h"
#include "platform/console.h"
#include "platform/dir_search.h"
#include "platform/file_ops.h"
#include "platform/run_lock.h"
#include "platform/text_reader.h"
#include "tolvan/article_staging.h"
#include "tolvan/batch_parse.h"
#include "tolvan/config_dat.h"
#include "tolvan/flush_list.h"
#include "tolvan/packet_heal.h"
#include "tolvan/temp_name.h"

namespace tolvan {
namespace {

[[noreturn]] void cannot_read(const std::string& name) {
  drell::fail(drell::format("Could not read %s, exiting.\n", name.c_str()));
}

bool holds_bytes(dos::NameResolver& names, const std::string& name) {
  auto file = dos::BinaryFile::open_read(names, name);
  return file && file->size() > 0;
}

}  // namespace

void data_file_pass(RunState& st, const std::string& data_name) {
  auto batch = dos::TextReader::open(st.names, data_name);
  if (!batch) drell::fail(drell::format("Could not open %s, exiting.\n", data_name.c_str()));

  const long count = count_articles(*batch);
  if (batch->failed() || !batch->rewind()) cannot_read(data_name);
  if (drell::logging_on(st.logging)) {
    dos::print(drell::format("Reading %ld articles from %s\n", count, data_name.c_str()));
  }

  FlushList touched;
  ArticleStager stager(st, touched);
  if (!parse_batch(*batch, st.header, stager)) cannot_read(data_name);
  batch.reset();

  // The packets of this batch go to disk before the batch itself goes.
  std::string unflushed;
  if (!touched.flush_all(unflushed)) {
    drell::fail(drell::format("Could not flush %s to disk, exiting.\n", unflushed.c_str()));
  }
  // A file that is not empty but is no news batch at all (a compressed
  // batch, say) is never deleted unread.
  if (count == 0 && touched.empty() && holds_bytes(st.names, data_name)) {
    dos::print(drell::format("%s holds no news batch, kept.\n", data_name.c_str()));
    return;
  }
  // A batch that stayed would be posted again by every later run.
  if (!dos::delete_file(st.names, data_name)) {
    drell::fail(drell::format("Could not delete %s, exiting.\n", data_name.c_str()));
  }
  const std::string base = data_name.substr(0, data_name.rfind('.') + 1);
  dos::remove_file(st.names, base + "XQT");
  dos::remove_file(st.names, base + "CMD");
}

void sweep(dos::NameResolver& names, const std::string& tempdir) {
  const std::string prefix = drell::directory_prefix(tempdir);
  dos::DirSearch leftovers(names, prefix + "TMP*.$$$");
  std::string name;
  while (leftovers.next(name)) dos::remove_file(names, prefix + name);
}

void gateway_pass(RunState& st, std::int16_t n) {
  drell::get_gate(st.names, st.path, n, st.gateway);
  if (st.gateway.netdir.empty() || st.gateway.spooldir.empty()) {
    dos::print(
        drell::format("Gateway %d has no network or spool directory, skipped.\n", static_cast<int>(n)));
    return;
  }
  // A packet file torn by any writer is healed now, whether or not this
  // run comes to append to it.
  heal_packet_files(st.names, st.gateway.netdir, st.packet_files);
  dos::DirSearch batches(st.names, st.gateway.spooldir + "*.DAT");
  if (batches.failed()) cannot_read(st.gateway.spooldir);
  std::string name;
  bool worked = false;
  while (batches.next_any(name)) {
    const std::string data_name = st.gateway.spooldir + name;
    if (name.find('\\') != std::string::npos) {
      dos::print(drell::format("Skipping %s, its name holds a backslash.\n", data_name.c_str()));
      continue;
    }
    data_file_pass(st, data_name);
    worked = true;
  }
  if (worked) {
    sweep(st.names, st.tempdir);
    st.temp.forget();
  }
}

void run(RunState& st, std::string_view argv0) {
  dos::clear_screen();
  st.path = drell::program_directory(argv0);
  // Two runs at once would read the same batches and post them twice.  A
  // directory that cannot be locked at all does not stop the import.
  std::unique_ptr<dos::RunLock> lock;
  if (dos::RunLock::take(st.names, st.path, lock) == dos::RunLock::Outcome::kHeld) {
    dos::print("Another news import is running, exiting.\n");
    return;
  }
  drell::read_ini(st.names, st.path, st.logging);
  st.tempdir = read_tempdir(st.names, st.path);
  st.gatenum = drell::count_gateways(st.names, st.path);
  for (unsigned n = 1; n <= st.gatenum; ++n) gateway_pass(st, static_cast<std::int16_t>(n));
}

}  // namespace tolvan
