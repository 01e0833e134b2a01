// The news import run: every configured gateway's spool directory is
// searched for news batches ("*.DAT"); each batch is counted, cut into
// articles, posted, and deleted with its companions once its packets are
// on disk; leftover article files are swept after each gateway that had
// batches.
//
// A batch goes through the folder in this order: the driver finds it in
// the spool, batch_parse.h cuts it into articles, article_staging.h stages
// each article's body in a temporary file, and article_post.h appends its
// packets to the packet files (common/packet_file.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tolvan/run_state.h"

namespace tolvan {

// The whole run after start-up, for the program started as `argv0`, with
// what main set in `st` (its resolver, TMP, DRELL_PLAIN).  Stops with
// FatalError on a failure.  Only one run works at a time: a run that finds
// another one at work says so and touches nothing.
void run(RunState& st, std::string_view argv0);

// One gateway pass: loads GATEWAY line `n` into `st.gateway`, heals the
// packet files of its network directory (tolvan/packet_heal.h) and works
// its spool directory.  A gateway without a network or spool directory is
// skipped, never taken to mean the current directory.
void gateway_pass(RunState& st, std::int16_t n);

// Reads, posts and deletes one data file (its full name) with its companions.
void data_file_pass(RunState& st, const std::string& data_name);

// Deletes the leftover article files TMP*.$$$ in the temporary directory.
void sweep(dos::NameResolver& names, const std::string& tempdir);

}  // namespace tolvan
