// A private Postfix instance for end-to-end tests of the mail transport:
// its own configuration, queue and data directories under a temporary
// directory, no network listener, every outside delivery turned off, and
// the system's own Postfix configuration never touched.  Needs root and an
// installed Postfix; available() says why not otherwise.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace test_support {

class PrivatePostfix {
 public:
  // Empty when an instance can be started here, else the reason it cannot.
  static std::string available();

  // Makes the directories of an instance, not yet configured.
  PrivatePostfix();
  ~PrivatePostfix();
  PrivatePostfix(const PrivatePostfix&) = delete;
  PrivatePostfix& operator=(const PrivatePostfix&) = delete;

  // The directory of the instance, ending in '/'; world-searchable.
  const std::string& path() const { return dir_.path(); }

  // The user the BBS transport runs as, and its ids.
  static const char* bbs_user() { return "nobody"; }
  uid_t bbs_uid() const { return bbs_uid_; }
  gid_t bbs_gid() const { return bbs_gid_; }

  // Writes the configuration: mail for each domain in `domains` goes to the
  // pipe transport "bbs", which runs `command` (argv, ${recipient} and the
  // like as pipe(8) expands them) as the unprivileged user `bbs_user()`,
  // one recipient per run (without `one_per_run`, as many as Postfix
  // likes).  Mail to sender.test (the senders of the tests, and the
  // postmaster) is kept in returned().
  void configure(const std::vector<std::string>& domains, const std::string& command,
                 bool one_per_run = true);

  // Starts the instance; false (with the reason in `error`) on failure.
  bool start(std::string& error);

  // Submits a message with sendmail: envelope sender `from`, the given
  // envelope recipients.  The command's status, 0 when it was queued.
  int submit(const std::string& message, const std::string& from, const std::vector<std::string>& to);

  // The queue as postqueue -p lists it.
  std::string queue();
  // Asks for every deferred message to be tried again now.
  void flush();

  // The mail log so far.
  std::string log() const;
  // The messages delivered to sender.test, one after the other.
  std::string returned() const;

  // Waits, at most `seconds`, until `done` holds; true when it did.
  static bool wait_for(const std::function<bool()>& done, int seconds = 30);

  // Stops the instance (bounded; the master and its children are killed
  // when they do not stop).
  void stop();

 private:
  RunResult postfix_command(const std::vector<std::string>& argv, const std::string& input = "");

  TempDir dir_;
  std::string etc_;
  uid_t bbs_uid_ = 0;
  gid_t bbs_gid_ = 0;
  bool started_ = false;
};

// Runs argv[0] with the arguments after it and `input` on standard input,
// in this process's environment; kills it, and what it started, after
// `seconds`.  Status -1 when it was killed or died by a signal.
RunResult run_bounded(const std::vector<std::string>& argv, const std::string& input, int seconds);

}  // namespace test_support
