/*
 * Drives the installed Postfix programs against a configuration directory of the test's own. The
 * constructor makes the directories, configure() writes main.cf, the transport table and master.cf
 * into etc_, and start() launches the master. Each later command names etc_, which is what ties it
 * to this instance and not to the system's. Mail then goes by the transport table to the "bbs" or
 * "returned" pipe, or else to an error transport. stop() waits for the master to go and kills it
 * if it stays.
 */
#include "tests/support/private_postfix.h"

#include <dirent.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace test_support {
namespace {

constexpr const char* kPostfix = "/usr/sbin/postfix";
constexpr const char* kSendmail = "/usr/sbin/sendmail";
constexpr const char* kPostqueue = "/usr/sbin/postqueue";

// The parent process id of `pid`, from /proc; -1 when it is gone.
pid_t parent_of(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  std::getline(in, stat);
  // The program name stands in parentheses and may itself hold blanks or ')', so the last ')' is
  // the one to count from. In "42 (qmgr) S 7" it is at 8, and 8 + 4 = 12 is where the parent's id,
  // 7, begins. A process that is gone gives an empty line and so -1.
  auto close = stat.rfind(')');
  if (close == std::string::npos || close + 4 > stat.size()) return -1;
  return static_cast<pid_t>(std::atol(stat.c_str() + close + 4));  // ") S PPID"
}

}  // namespace

std::string PrivatePostfix::available() {
  if (::geteuid() != 0) return "a private Postfix instance needs root";
  if (::access(kPostfix, X_OK) != 0 || ::access(kSendmail, X_OK) != 0 || ::access(kPostqueue, X_OK) != 0) {
    return "Postfix is not installed (apt-get install postfix)";
  }
  if (::getpwnam("postfix") == nullptr || ::getgrnam("postdrop") == nullptr)
    return "no postfix user or postdrop group";
  if (::getpwnam(bbs_user()) == nullptr) return std::string("no user ") + bbs_user();
  const std::string base = temp_base();
  // The path is written unquoted into main.cf and into the tee command of master.cf, where a blank
  // would split it.
  if (base.find_first_of(" \t\n") != std::string::npos || !world_searchable(base)) {
    return "the temporary directory " + base + " is not one that every user can pass";
  }
  return std::string();
}

// dir_ belongs to the base class and is complete by now, so etc_ can be built from it.
PrivatePostfix::PrivatePostfix() : etc_(dir_ / "etc") {
  const passwd* owner = ::getpwnam("postfix");
  if (owner == nullptr) throw std::runtime_error("no postfix user");

  const std::string d = dir_.path();
  for (const char* sub : {"etc", "queue", "data"}) make_dirs(d + sub);
  // Postfix wants its data directory owned by its mail user; the other two stay with the user who
  // runs the test.
  chown_path(d + "data", owner->pw_uid, owner->pw_gid);
}

void PrivatePostfix::configure(const std::vector<std::string>& domains, const std::string& command,
                               bool one_per_run) {
  const std::string d = dir_.path();

  // An empty mydestination makes no domain local, so an address is delivered only if the transport
  // table names its domain; the rest meet an error transport. "texthash:" reads the table as plain
  // text, with no postmap run. Postfix takes a maillog_file only below one of
  // maillog_file_prefixes, hence the second setting. With a recipient limit of 1, a message for
  // three BBS recipients runs the command three times.
  write_file(etc_ + "/main.cf",
             "compatibility_level = 3.6\n"
             "queue_directory = " +
                 d +
                 "queue\n"
                 "data_directory = " +
                 d +
                 "data\n"
                 "alternate_config_directories = " +
                 etc_ +
                 "\n"
                 "maillog_file = " +
                 d +
                 "maillog\n"
                 "maillog_file_prefixes = " +
                 d +
                 "\n"
                 "master_service_disable = inet\n"
                 "inet_interfaces = loopback-only\n"
                 "inet_protocols = ipv4\n"
                 "myhostname = drell-test.invalid\n"
                 "mydomain = drell-test.invalid\n"
                 "myorigin = drell-test.invalid\n"
                 "mydestination =\n"
                 "alias_maps =\n"
                 "alias_database =\n"
                 "local_transport = error:local delivery is off\n"
                 "default_transport = error:outside mail is off\n"
                 "relay_transport = error:outside mail is off\n"
                 "transport_maps = texthash:" +
                 etc_ + "/transport\n" +
                 std::string(one_per_run ? "bbs_destination_recipient_limit = 1\n" : "") +
                 "notify_classes =\n"
                 "bounce_notice_recipient = postmaster@sender.test\n"
                 "2bounce_notice_recipient = postmaster@sender.test\n"
                 "delay_notice_recipient = postmaster@sender.test\n"
                 "error_notice_recipient = postmaster@sender.test\n"
                 "biff = no\n");
  // One line a domain, such as "a.test bbs:". The last line catches bounces and the postmaster
  // notices that main.cf sends to sender.test.
  std::string transport;
  for (const std::string& domain : domains) transport += domain + " bbs:\n";
  transport += "sender.test returned:\n";
  write_file(etc_ + "/transport", transport);
  const std::string user = bbs_user();
  // No service is of type inet, so nothing listens on the network. The postlog service is what
  // writes maillog_file. Both pipes have "n" in the unprivileged column because pipe needs root to
  // switch to the user named in user=. `command` is inserted as it stands and has to fit on its
  // line.
  write_file(etc_ + "/master.cf",
             "pickup    unix  n       -       n       60      1       pickup\n"
             "cleanup   unix  n       -       n       -       0       cleanup\n"
             "qmgr      unix  n       -       n       300     1       qmgr\n"
             "rewrite   unix  -       -       n       -       -       trivial-rewrite\n"
             "bounce    unix  -       -       n       -       0       bounce\n"
             "defer     unix  -       -       n       -       0       bounce\n"
             "trace     unix  -       -       n       -       0       bounce\n"
             "verify    unix  -       -       n       -       1       verify\n"
             "flush     unix  n       -       n       1000?   0       flush\n"
             "proxymap  unix  -       -       n       -       -       proxymap\n"
             "showq     unix  n       -       n       -       -       showq\n"
             "error     unix  -       -       n       -       -       error\n"
             "retry     unix  -       -       n       -       -       error\n"
             "discard   unix  -       -       n       -       -       discard\n"
             "anvil     unix  -       -       n       -       1       anvil\n"
             "scache    unix  -       -       n       -       1       scache\n"
             "postlog   unix-dgram n  -       n       -       1       postlogd\n"
             "bbs       unix  -       n       n       -       -       pipe\n"
             "  user=" +
                 user + " argv=" + command +
                 "\n"
                 "returned  unix  -       n       n       -       -       pipe\n"
                 "  user=" +
                 user + " argv=/usr/bin/tee -a " + returned_mailbox() + "\n");
}

// Stops while dir_ still exists, since stop() needs the configuration and the pid file in it.
PrivatePostfix::~PrivatePostfix() { stop(); }

RunResult PrivatePostfix::postfix_command(const std::vector<std::string>& argv, const std::string& input) {
  return run_bounded(argv, input, 60);
}

bool PrivatePostfix::start(std::string& error) {
  RunResult r = postfix_command({kPostfix, "-c", etc_, "start"});
  started_ = true;  // a failed start may still have left a master behind
  if (r.status != 0) {
    error = "postfix start: status ";
    error += std::to_string(r.status) + "\n" + r.out + r.err + log();
    return false;
  }
  return true;
}

int PrivatePostfix::submit(const std::string& message, const std::string& from,
                           const std::vector<std::string>& to) {
  std::vector<std::string> argv = {kSendmail, "-C", etc_, "-f", from, "--"};
  argv.insert(argv.end(), to.begin(), to.end());
  return postfix_command(argv, message).status;
}

std::string PrivatePostfix::queue() { return postfix_command({kPostqueue, "-c", etc_, "-p"}).out; }

void PrivatePostfix::flush() { postfix_command({kPostqueue, "-c", etc_, "-f"}); }

std::string PrivatePostfix::log() const { return read_file(dir_ / "maillog"); }

void PrivatePostfix::stop() {
  if (!started_) return;
  // Cleared first, so that the destructor does nothing after an explicit stop().
  started_ = false;
  const std::string pid_file = dir_ / "queue/pid/master.pid";
  // Read before the stop is asked for, so that the process watched below is the master that was
  // running then. A missing or empty file gives 0.
  const pid_t master = static_cast<pid_t>(std::atol(read_file(pid_file).c_str()));
  postfix_command({kPostfix, "-c", etc_, "stop"});
  // kill() takes 0 and negative numbers for whole groups of processes, so they must not get any
  // further.
  if (master <= 0) return;
  // Signal 0 delivers nothing; kill() just fails once the process no longer exists.
  const bool gone = wait_for([&] { return ::kill(master, 0) != 0; }, 20);
  if (gone) return;
  // It did not stop: end this instance's master and its children, by id.
  std::vector<pid_t> children;
  // The children are gathered before the master is killed, because afterwards they get another
  // parent and could not be told apart.
  if (DIR* proc = ::opendir("/proc")) {
    while (const dirent* e = ::readdir(proc)) {
      // Names in /proc that are not numbers give 0 and are skipped.
      const pid_t pid = static_cast<pid_t>(std::atol(e->d_name));
      if (pid > 0 && parent_of(pid) == master) children.push_back(pid);
    }
    ::closedir(proc);
  }
  ::kill(master, SIGKILL);
  for (pid_t child : children) ::kill(child, SIGKILL);
}

}  // namespace test_support
