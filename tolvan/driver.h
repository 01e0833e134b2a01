// The news import run: every configured gateway's spool directory is
// searched for news batches ("*.DAT"); each batch is counted, cut into
// articles, posted, and deleted with its companions once its packets are
// on disk; leftover article files are swept after each gateway that had
// batches.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/gateway_config.h"
#include "common/packet_file.h"
#include "platform/file_calls.h"
#include "tolvan/article.h"
#include "tolvan/temp_name.h"

namespace tolvan {

// What lives for the whole run.
struct run_state {
  std::string path;                    // program directory
  std::uint16_t logging = 0;
  std::uint16_t gatenum = 0;
  drell::gateway_rec gateway;          // the gateway being worked
  std::string tempdir;                 // from CONFIG.DAT
  std::optional<std::string> tmp_env;  // the TMP variable, when set
  std::int16_t pkt_num = 1;            // current packet file number, never reset
  article_header header;               // carried from article to article
  drell::packet_file_memory packet_files;  // what the run checked of them
  dos::FileCalls* calls = &dos::system_file_calls();  // how spools are listed and batches deleted
  temp_names temp;                     // the article files' names
};

// The whole run after start-up, for the program started as `argv0`, with
// `tmp_env` the value of TMP.  Stops with fatal_error on a failure.  Only
// one run works at a time: a run that finds another one at work says so
// and touches nothing.
void run(std::string_view argv0, std::optional<std::string> tmp_env);

// One gateway pass: loads GATEWAY line `n` into `st.gateway` and works its
// spool directory.  A gateway without a network or spool directory is
// skipped, never taken to mean the current directory.
void gateway_pass(run_state& st, std::int16_t n);

// Reads, posts and deletes one data file (its full name) with its companions.
void data_file_pass(run_state& st, const std::string& data_name);

// Deletes the leftover article files TMP*.$$$ in the temporary directory.
void sweep(const std::string& tempdir);

}  // namespace tolvan
