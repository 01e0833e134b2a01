/*
 * Prepares the ground that both transports stand on, and runs their commands with a time limit.
 * The constructor opens the instance's directory to every user and hands returned/ to the BBS
 * user, so that a transport running as that user can write the mailbox there.
 */
#include "tests/support/private_mta.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace test_support {

PrivateMta::PrivateMta() {
  const passwd* bbs = ::getpwnam(bbs_user());
  if (bbs == nullptr) throw std::runtime_error("no BBS user");
  bbs_uid_ = bbs->pw_uid;
  bbs_gid_ = bbs->pw_gid;
  const std::string d = dir_.path();
  ::chmod(d.c_str(), 0755);
  make_dirs(d + "returned");
  chown_path(d + "returned", bbs_uid_, bbs_gid_);
}

std::string PrivateMta::returned() const { return read_file(returned_mailbox()); }

bool PrivateMta::wait_for(const std::function<bool()>& done, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  // The condition is tested before the clock, so it is tried at least once even when `seconds` is
  // 0.
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return true;
}

std::string temp_base() {
  const char* base = std::getenv("TMPDIR");
  return base != nullptr && *base != '\0' ? base : "/tmp";
}

bool world_searchable(const std::string& path) {
  std::filesystem::path p = std::filesystem::absolute(path);
  for (;;) {
    struct stat st;
    if (::stat(p.c_str(), &st) != 0 || (st.st_mode & S_IXOTH) == 0) return false;
    // Climbs to the root: for /tmp/x it tests /tmp/x, /tmp and / in turn.
    if (p == p.root_path()) return true;
    p = p.parent_path();
  }
}

void chown_path(const std::string& path, uid_t uid, gid_t gid) {
  if (::chown(path.c_str(), uid, gid) != 0) throw std::runtime_error("cannot chown " + path);
}

RunResult run_bounded(const std::vector<std::string>& argv, const std::string& input, int seconds) {
  RunOptions options;
  options.argv0 = argv.at(0);
  options.input = input;
  // run_program() does not hand on this process's environment by itself, so it is copied here.
  for (char** e = environ; *e != nullptr; ++e) options.env.emplace_back(*e);
  options.args.assign(argv.begin() + 1, argv.end());
  options.timeout_seconds = seconds;
  return run_program(argv[0], options);
}

}  // namespace test_support
