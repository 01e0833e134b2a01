// A private Exim for end-to-end tests of the mail transport: Debian's
// exim4 packages unpacked into a directory (scripts/fetch-exim), run with a
// configuration, spool and log of its own under a temporary directory.  The
// files it insists on finding in their system places (its configuration
// file, its user in /etc/passwd, its programs in /usr/sbin) are given to it
// by read-only overlays in this process's own mount namespace, so the
// system itself never changes.  Needs root; available() says why not.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/support/private_mta.h"

namespace test_support {

class PrivateExim : public PrivateMta {
 public:
  // Where the unpacked packages are: $DRELL_EXIM_ROOT, else the directory
  // that scripts/fetch-exim fills by default.
  static std::string package_root();

  // Empty when an instance can be run here, else the reason it cannot.
  static std::string available();

  // Makes the directories of an instance, not yet configured.
  PrivateExim();
  ~PrivateExim();

  // Writes the configuration: mail for each domain in `domains` goes by the
  // router "bbs" to the transport "bbs_pipe", whose options are
  // `transport_options` (the lines after "driver = pipe").  Mail to
  // sender.test (the senders of the tests) is kept in returned(); any other
  // address fails.
  void configure(const std::vector<std::string>& domains, const std::string& transport_options);

  // Enters a mount namespace of this process's own and lays the overlays;
  // false (with the reason in `error`) when that cannot be done.
  bool start(std::string& error);

  // Submits a message as sendmail -odi would, delivering it before the
  // command returns: envelope sender `from`, the given envelope
  // recipients.  The command's status, 0 when it was accepted.
  int submit(const std::string& message, const std::string& from, const std::vector<std::string>& to);

  // The queue as exim -bp lists it.
  std::string queue();
  // Tries every message in the queue again now, whatever its retry time.
  void flush();

  // The main log so far, and the panic log.
  std::string log() const;
  std::string panic_log() const;

  // Takes the overlays away again.
  void stop();

 private:
  RunResult exim(const std::vector<std::string>& args, const std::string& input = "");

  uid_t exim_uid_ = 0;
  gid_t exim_gid_ = 0;
  std::string exim_user_line_;  // for /etc/passwd, when the system has no Debian-exim
  std::string exim_group_line_;
  std::vector<std::string> mounted_;
};

}  // namespace test_support
