// What the tests' private mail transports (Postfix, Exim) have in common: a
// temporary directory that every user may pass, the BBS user the transport
// runs the BBS's program as, a mailbox for what goes back to the senders,
// and the checks and commands that both run them with.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace test_support {

class PrivateMta {
 public:
  PrivateMta(const PrivateMta&) = delete;
  PrivateMta& operator=(const PrivateMta&) = delete;

  // The directory of the instance, ending in '/'; world-searchable.
  const std::string& path() const { return dir_.path(); }

  // The user the BBS transport runs as, and its ids.
  static const char* bbs_user() { return "nobody"; }
  uid_t bbs_uid() const { return bbs_uid_; }
  gid_t bbs_gid() const { return bbs_gid_; }

  // The messages delivered to sender.test, one after the other.
  std::string returned() const;

  // Waits, at most `seconds`, until `done` holds; true when it did.
  static bool wait_for(const std::function<bool()>& done, int seconds = 30);

 protected:
  // Makes the instance's directory, with returned/ the BBS user's.
  PrivateMta();
  ~PrivateMta() = default;

  // The mailbox of returned() as a host path.
  std::string returned_mailbox() const { return dir_ / "returned/mail"; }

  TempDir dir_;

 private:
  uid_t bbs_uid_ = 0;
  gid_t bbs_gid_ = 0;
};

// Where TempDir makes its directories.
std::string temp_base();

// Every directory on the way to `path` may be passed by any user.
bool world_searchable(const std::string& path);

void chown_path(const std::string& path, uid_t uid, gid_t gid);

// Runs argv[0] with the arguments after it and `input` on standard input,
// in this process's environment; kills it, and what it started, after
// `seconds`.  Status -1 when it was killed or died by a signal.
RunResult run_bounded(const std::vector<std::string>& argv, const std::string& input, int seconds);

}  // namespace test_support
