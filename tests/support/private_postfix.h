// A private Postfix instance for end-to-end tests of the mail transport:
// its own configuration, queue and data directories under a temporary
// directory, no network listener, every outside delivery turned off, and
// the system's own Postfix configuration never touched.  Needs root and an
// installed Postfix; available() says why not otherwise.
#pragma once

#include <string>
#include <vector>

#include "tests/support/private_mta.h"

namespace test_support {

class PrivatePostfix : public PrivateMta {
 public:
  // Empty when an instance can be started here, else the reason it cannot.
  static std::string available();

  // Makes the directories of an instance, not yet configured.
  PrivatePostfix();
  ~PrivatePostfix();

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

  // Stops the instance (bounded; the master and its children are killed
  // when they do not stop).
  void stop();

 private:
  RunResult postfix_command(const std::vector<std::string>& argv, const std::string& input = "");

  std::string etc_;
  bool started_ = false;
};

}  // namespace test_support
