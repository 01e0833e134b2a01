/*
 * Makes an unpacked Exim run as though it were installed in the system. The constructor lays out
 * configuration, spool and log directories under dir_, configure() writes the configuration there,
 * and start() moves this process into a mount namespace of its own and overlays /etc and /usr.
 * Programs started through exim() afterwards inherit that namespace and so find the overlaid
 * files. available() tries the same kind of mounts in a throwaway child, and stop() undoes the
 * real ones, which mounted_ lists.
 */
#include "tests/support/private_exim.h"

#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace test_support {
namespace {

constexpr const char* kDefaultRoot = "/var/cache/drell/exim4";
constexpr const char* kExim = "/usr/sbin/exim4";  // as the overlay shows it
constexpr const char* kEximUser = "Debian-exim";  // the user Debian's build runs as

// A path that an overlay's lowerdir option can name as it is.
bool plain_path(const std::string& path) { return path.find_first_of(" \t\n:,\\") == std::string::npos; }

std::string errno_text(const std::string& what) { return what + ": " + std::strerror(errno); }

// Enters a new mount namespace, private from the system's, and lays a
// read-only overlay of `lower` (a lowerdir list) on `target`.
std::string overlay(const std::string& lower, const std::string& target) {
  // With no upperdir the layers are only read. The leftmost directory is the top one, so its files
  // hide those of the same name further right.
  const std::string options = "lowerdir=" + lower;
  if (::mount("overlay", target.c_str(), "overlay", MS_RDONLY, options.c_str()) != 0) {
    return errno_text("overlay on " + target + " (" + options + ")");
  }
  return std::string();
}

// Where / is a shared mount, a new mount would still reach the system's namespace after unshare()
// alone. Marking the whole tree private stops that, so it has to come before the first overlay.
// Empty text means success, here as in overlay().
std::string private_namespace() {
  if (::unshare(CLONE_NEWNS) != 0) return errno_text("unshare(CLONE_NEWNS)");
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return errno_text("making / private");
  return std::string();
}

// Whether a child can do what start() does: a namespace, an overlay.
std::string namespace_works() {
  // The trial runs in a forked child because unshare() changes the calling process for good. The
  // child sends its reason through the pipe, and its exit status tells success.
  TempDir probe;
  make_dirs(probe / "lower");
  make_dirs(probe / "target");
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return errno_text("pipe");
  const pid_t child = ::fork();
  if (child < 0) return errno_text("fork");
  if (child == 0) {
    ::close(pipe_fds[0]);
    std::string why = private_namespace();
    if (why.empty()) why = overlay(probe / "lower" + ":" + probe / "target", probe / "target");
    if (why.empty()) ::umount2((probe / "target").c_str(), MNT_DETACH);
    if (::write(pipe_fds[1], why.data(), why.size()) < 0) _exit(2);
    // _exit() leaves without unwinding to `probe`, whose directory is the parent's to remove.
    _exit(why.empty() ? 0 : 1);
  }
  ::close(pipe_fds[1]);
  std::string why;
  char buf[256];
  // read() reports the end only when every write end is closed, which is why the parent has closed
  // its own copy.
  for (ssize_t n; (n = ::read(pipe_fds[0], buf, sizeof buf)) > 0;)
    why.append(buf, static_cast<std::size_t>(n));
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return std::string();
  return why.empty() ? "the namespace probe failed" : why;
}

// A user and group id that neither /etc/passwd nor /etc/group names.
uid_t free_id() {
  // Tries 64999 down to 60001. One number serves as both user and group id, so it has to be free
  // in both.
  for (uid_t id = 64999; id > 60000; --id) {
    if (::getpwuid(id) == nullptr && ::getgrgid(id) == nullptr) return id;
  }
  throw std::runtime_error("no free id for the Exim user");
}

}  // namespace

std::string PrivateExim::package_root() {
  const char* root = std::getenv("DRELL_EXIM_ROOT");
  return root != nullptr && *root != '\0' ? root : kDefaultRoot;
}

std::string PrivateExim::available() {
  if (::geteuid() != 0) return "a private Exim needs root";
  const std::string root = package_root();
  if (::access((root + "/usr/sbin/exim4").c_str(), X_OK) != 0) {
    return "no Exim unpacked in " + root + " (scripts/fetch-exim " + root + ", or set DRELL_EXIM_ROOT)";
  }
  // The root goes into a lowerdir list, where ':' separates layers, ',' ends the option and '\'
  // escapes, so such a path would be misread.
  if (!plain_path(root)) return "the Exim directory " + root + " holds a blank, ':', ',' or '\\'";
  if (::getpwnam(bbs_user()) == nullptr) return std::string("no user ") + bbs_user();
  const std::string base = temp_base();
  if (!plain_path(base) || !world_searchable(base)) {
    return "the temporary directory " + base +
           " is not one that every user can pass, or holds a blank, ':' or ','";
  }
  // Comes last because it forks and mounts, which the checks before it do not.
  if (std::string why = namespace_works(); !why.empty()) return "no private mount namespace: " + why;
  return std::string();
}

PrivateExim::PrivateExim() {
  // When the system knows the user, both lines stay empty, and that tells the code below to leave
  // passwd and group alone.
  if (const passwd* exim = ::getpwnam(kEximUser)) {
    exim_uid_ = exim->pw_uid;
    exim_gid_ = exim->pw_gid;
  } else {
    exim_uid_ = exim_gid_ = free_id();
    exim_user_line_ = std::string(kEximUser) + ":x:" + std::to_string(exim_uid_) + ":" +
                      std::to_string(exim_gid_) + "::/var/spool/exim4:/usr/sbin/nologin\n";
    exim_group_line_ = std::string(kEximUser) + ":x:" + std::to_string(exim_gid_) + ":\n";
  }

  const std::string d = dir_.path();
  for (const char* sub : {"etc/exim4", "spool", "log"}) make_dirs(d + sub);
  ::chmod((d + "etc").c_str(), 0755);
  ::chmod((d + "etc/exim4").c_str(), 0755);
  chown_path(d + "spool", exim_uid_, exim_gid_);
  chown_path(d + "log", exim_uid_, exim_gid_);
  if (!exim_user_line_.empty()) {
    // Copies of the system's files with Exim's user added, for the overlay.
    write_file(d + "etc/passwd", read_file("/etc/passwd") + exim_user_line_);
    write_file(d + "etc/group", read_file("/etc/group") + exim_group_line_);
    ::chmod((d + "etc/passwd").c_str(), 0644);
    ::chmod((d + "etc/group").c_str(), 0644);
  }
}

// The body runs before the base class destroys dir_, so the overlays are gone before their layers
// are deleted.
PrivateExim::~PrivateExim() { stop(); }

void PrivateExim::configure(const std::vector<std::string>& domains, const std::string& transport_options) {
  const std::string d = dir_.path();
  std::string list;
  // Builds an Exim list: {"a.test", "b.test"} becomes "a.test : b.test".
  for (const std::string& domain : domains) list += (list.empty() ? "" : " : ") + domain;
  const std::string conf = d + "etc/exim4/exim4.conf";
  // Exim tries routers in the order written, so "nowhere" gets just the addresses that the two
  // before it declined. The "returned" transport writes as bbs_user(), who owns the mailbox's
  // directory. The newline after transport_options ends its last line when the caller's text does
  // not.
  write_file(conf,
             "primary_hostname = drell-test.invalid\n"
             "qualify_domain = sender.test\n"
             "spool_directory = " +
                 d +
                 "spool\n"
                 "log_file_path = " +
                 d +
                 "log/%slog\n"
                 "keep_environment =\n"
                 "never_users = root\n"
                 "domainlist bbs_domains = " +
                 list +
                 "\n"
                 "\n"
                 "begin routers\n"
                 "\n"
                 "bbs:\n"
                 "  driver = accept\n"
                 "  domains = +bbs_domains\n"
                 "  transport = bbs_pipe\n"
                 "\n"
                 "returned:\n"
                 "  driver = accept\n"
                 "  domains = sender.test\n"
                 "  transport = returned\n"
                 "\n"
                 "nowhere:\n"
                 "  driver = redirect\n"
                 "  allow_fail\n"
                 "  data = :fail: outside mail is off\n"
                 "\n"
                 "begin transports\n"
                 "\n"
                 "bbs_pipe:\n"
                 "  driver = pipe\n" +
                 transport_options +
                 "\n"
                 "returned:\n"
                 "  driver = appendfile\n"
                 "  user = " +
                 bbs_user() +
                 "\n"
                 "  file = " +
                 returned_mailbox() +
                 "\n"
                 "\n"
                 "begin retry\n"
                 "\n"
                 "*  *  F,5d,1m\n");
  // Exim reads a configuration only when root owns it and no one else may
  // write it.
  ::chmod(conf.c_str(), 0644);
}

bool PrivateExim::start(std::string& error) {
  error = private_namespace();
  // Each step runs only while `error` is empty, and a target enters mounted_ only once its overlay
  // is laid, so after a failure stop() removes just what was mounted.
  if (error.empty()) error = overlay(dir_ / "etc:/etc", "/etc");
  if (error.empty()) mounted_.push_back("/etc");
  if (error.empty()) error = overlay(package_root() + "/usr:/usr", "/usr");
  if (error.empty()) mounted_.push_back("/usr");
  return error.empty();
}

void PrivateExim::stop() {
  // Newest first. The list ends up empty, so a second call, such as the destructor's after an
  // explicit stop(), does nothing.
  while (!mounted_.empty()) {
    ::umount2(mounted_.back().c_str(), MNT_DETACH);
    mounted_.pop_back();
  }
}

RunResult PrivateExim::exim(const std::vector<std::string>& args, const std::string& input) {
  std::vector<std::string> argv = {kExim};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_bounded(argv, input, 60);
}

int PrivateExim::submit(const std::string& message, const std::string& from,
                        const std::vector<std::string>& to) {
  // After "--" an address that begins with '-' is not taken for an option.
  std::vector<std::string> args = {"-odi", "-f", from, "--"};
  args.insert(args.end(), to.begin(), to.end());
  return exim(args, message).status;
}

std::string PrivateExim::queue() { return exim({"-bp"}).out; }

void PrivateExim::flush() { exim({"-qff"}); }

// Exim puts the log's name in place of the %s in log_file_path, so "main" gives mainlog. A log not
// yet written reads as empty text.
std::string PrivateExim::log() const { return read_file(dir_ / "log/mainlog"); }

std::string PrivateExim::panic_log() const { return read_file(dir_ / "log/paniclog"); }

}  // namespace test_support
