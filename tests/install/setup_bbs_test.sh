#!/usr/bin/env bash
# scripts/setup-bbs, tried as a sysop would on a fresh system.  Its dry run
# (as any user) prints the steps and changes nothing.  As root it runs for
# real, but in a mount namespace of its own whose /etc, /usr/local and /var
# are writable overlays over the system's, so the users, groups, wrapper
# and crontab that it makes land in a temporary directory and the system
# never changes.  Then: a second run leaves everything alone; UUCP's user
# drops a gzip batch through the wrapper with the groups it gets from a
# login (and fails, 75, without them, as when uuxqt inherits another
# user's groups); tolvan posts it as the BBS user; sarvel delivers a mail
# as the mail transport starts it, under umask 077.
#
#   setup_bbs_test.sh SOURCE_DIR SARVEL TOLVAN [NEWSDROP]
set -euo pipefail
source=$1 sarvel=$2 tolvan=$3 newsdrop=${4:-}
setup=$source/scripts/setup-bbs

work=$(mktemp -d "${TMPDIR:-/tmp}/drell-setup-XXXXXX")
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The dry run, the help, a usage error: nothing made.
out=$("$setup" --dry-run --dir "$work/bbs" --user drelltest --group drelltest --lib-dir "$work/lib" --no-crontab)
grep -qx "$work/bbs: to be made by" <<<"$out" || fail "dry run: $out"
grep -qF "install -d -o drelltest -g drelltest -m 2775 $work/bbs" <<<"$out" || fail "dry run: $out"
grep -qF "GATEWAY bbs.example.org $work/bbs/net/ $work/bbs/spool/ 1 28" <<<"$out" || fail "dry run: $out"
grep -qF "exec /usr/local/bin/newsdrop --bbs $work/bbs --gateway bbs.example.org" <<<"$out" ||
  fail "dry run: $out"
[ -z "$(ls -A "$work")" ] || fail "the dry run made $(ls -A "$work")"
"$setup" --help | grep -q '^Usage: setup-bbs' || fail "--help"
status=0
"$setup" --bogus 2>/dev/null || status=$?
[ $status = 64 ] || fail "an unknown option: status $status"
status=0
"$setup" --dry-run --dir 'relative/dir' 2>/dev/null || status=$?
[ $status = 64 ] || fail "a relative directory: status $status"

if [ "$(id -u)" != 0 ]; then
  echo "the dry run works; the real run needs root: skipped"
  exit 77
fi
for tool in unshare setpriv useradd gzip; do
  command -v $tool >/dev/null || { echo "$tool is missing: skipped"; exit 77; }
done
if ! unshare -m true 2>/dev/null; then
  echo "no private mount namespace here: skipped"
  exit 77
fi
system_files() { cat /etc/passwd /etc/group /etc/shadow /etc/gshadow 2>/dev/null | sha256sum; }
before=$(system_files)

cat >"$work/inside.sh" <<'INSIDE'
set -euo pipefail
work=$1 setup=$2 sarvel=$3 tolvan=$4 newsdrop=$5
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
mount --make-rprivate /
for d in etc usr/local var; do
  name=${d//\//_}
  mkdir -p "$work/over/$name/upper" "$work/over/$name/work"
  mount -t overlay overlay \
    -o "lowerdir=/$d,upperdir=$work/over/$name/upper,workdir=$work/over/$name/work" "/$d" ||
    { echo "no overlay on /$d here: skipped"; exit 77; }
done
getent passwd uucp >/dev/null || useradd --system --home-dir /var/spool/uucp uucp
! getent passwd drelltest >/dev/null || fail "drelltest exists already"
bbs=$work/bbs

"$setup" --dir "$bbs" --user drelltest --group drelltest >"$work/first.out"
cat "$work/first.out"
grep -qx "user drelltest: made" "$work/first.out" || fail "no user made"
[ "$(getent passwd drelltest | cut -d: -f6,7)" = "$bbs:/usr/sbin/nologin" ] || fail "$(getent passwd drelltest)"
id -nG uucp | tr ' ' '\n' | grep -qx drelltest || fail "uucp is not in drelltest: $(id -nG uucp)"
check() {  # check PATH OWNER:GROUP MODE
  local got
  got=$(stat -c '%U:%G %a' "$1")
  [ "$got" = "$2 $3" ] || fail "$1 is $got, not $2 $3"
}
check "$bbs" drelltest:drelltest 2775
check "$bbs/net" drelltest:drelltest 2775
check "$bbs/spool" drelltest:drelltest 2770
check "$bbs/TAMB.INI" drelltest:drelltest 640
check "$bbs/NEWS.LST" drelltest:drelltest 640
check /usr/local/lib/drell/rnews root:root 755
grep -qF "GATEWAY bbs.example.org $bbs/net/ $bbs/spool/ 1 28" "$bbs/TAMB.INI" || fail "TAMB.INI"
[ "$(grep -v '^#' /usr/local/lib/drell/rnews)" = \
  "exec /usr/local/bin/newsdrop --bbs $bbs --gateway bbs.example.org" ] || fail "the wrapper"
if command -v setfacl >/dev/null; then
  getfacl -p "$bbs/net" | grep -qx 'default:group::rwx' || fail "no default ACL on net/"
fi
if command -v crontab >/dev/null; then
  crontab -u drelltest -l | grep -qF "*/15 * * * * cd $bbs && $bbs/tolvan >>$bbs/tolvan.out 2>&1" ||
    fail "no tolvan line in the crontab"
fi

# A second run changes nothing.
state() {
  find "$bbs" /usr/local/lib/drell -printf '%p %U %G %m %s\n' | sort
  cat /etc/passwd /etc/group /etc/shadow /etc/gshadow
  ! command -v crontab >/dev/null || crontab -u drelltest -l
}
state >"$work/state.1"
"$setup" --dir "$bbs" --user drelltest --group drelltest >"$work/second.out"
state >"$work/state.2"
cmp -s "$work/state.1" "$work/state.2" || fail "the second run changed something: $(diff "$work/state.1" "$work/state.2")"
if grep -v 'exists, left alone' "$work/second.out" | grep -v '^/usr/local/bin/newsdrop: not installed'; then
  fail "the second run did something"
fi

# The programs where the install puts them.
install -m 755 "$sarvel" "$bbs/sarvel"
install -m 755 "$tolvan" "$bbs/tolvan"
printf '1 misc.test\r\n' >"$bbs/NEWS.LST"
if [ -n "$newsdrop" ]; then
  install -m 755 "$newsdrop" /usr/local/bin/newsdrop
  article='From: ann@hub
Newsgroups: misc.test
Subject: test

hello
'
  printf '#! rnews %d\n%s' "${#article}" "$article" | gzip >"$work/batch.gz"
  # Without the group (uuxqt started with another user's groups): 75.
  status=0
  setpriv --reuid=uucp --regid=uucp --clear-groups /usr/local/lib/drell/rnews <"$work/batch.gz" \
    2>"$work/drop.err" || status=$?
  [ $status = 75 ] || fail "a drop without the group: status $status, $(cat "$work/drop.err")"
  [ -z "$(ls -A "$bbs/spool")" ] || fail "a failed drop left $(ls -A "$bbs/spool")"
  # With the groups of a login: spooled, for the group to read.
  setpriv --reuid=uucp --regid=uucp --init-groups /usr/local/lib/drell/rnews <"$work/batch.gz" ||
    fail "the drop failed"
  batch=$(ls "$bbs/spool")
  check "$bbs/spool/$batch" uucp:drelltest 640
  (cd "$bbs" && setpriv --reuid=drelltest --regid=drelltest --init-groups ./tolvan >"$work/tolvan.out") ||
    fail "tolvan: $(cat "$work/tolvan.out")"
  [ -z "$(ls -A "$bbs/spool")" ] || fail "tolvan left $(ls -A "$bbs/spool")"
  ls "$bbs/net" | grep -q '^P[0-9]*\.NET$' || fail "no post: $(cat "$work/tolvan.out")"
fi
printf 'From: ann@far.away\nSubject: Hi\n\nHello.\n' |
  (umask 077 && setpriv --reuid=drelltest --regid=drelltest --init-groups "$bbs/sarvel" -d sysop@bbs.example.org) \
    >"$work/sarvel.out" || fail "sarvel: $(cat "$work/sarvel.out")"
if command -v setfacl >/dev/null; then
  check "$bbs/net/P28.NET" drelltest:drelltest 664  # the default ACL, not the umask
else
  check "$bbs/net/P28.NET" drelltest:drelltest 600
fi
echo "set up from nothing in $bbs, then left alone; news and mail delivered"
INSIDE

status=0
unshare -m bash "$work/inside.sh" "$work" "$setup" "$sarvel" "$tolvan" "$newsdrop" || status=$?
[ "$(system_files)" = "$before" ] || fail "the system's users or groups changed"
exit $status
