#!/usr/bin/env bash
# Runs a test program as the unprivileged user nobody.  Root may read and
# write any file, so a test of what happens to an ordinary user (a file it
# may write but not read, a directory it may not enter) skips itself under
# root; run this way, it runs.  The program is copied into a directory of
# its own that nobody may use, which is also its TMPDIR.
#
#   run_unprivileged.sh PROGRAM [ARGS...]
#
# Exits 77 (skipped) when not run as root, where the suite itself already
# runs unprivileged, or without setpriv or the user nobody.
set -u
program=$1
shift
if [ "$(id -u)" != 0 ]; then
  echo "not run as root: the suite itself runs unprivileged; skipped"
  exit 77
fi
if ! command -v setpriv >/dev/null || ! id nobody >/dev/null 2>&1; then
  echo "setpriv or the user nobody is missing: skipped"
  exit 77
fi
dir=$(mktemp -d "${TMPDIR:-/tmp}/drell-unprivileged-XXXXXX") || exit 1
trap 'rm -rf "$dir"' EXIT
cp "$program" "$dir/" || exit 1
copy="$dir/$(basename "$program")"
chmod 755 "$copy" && chown nobody "$dir" || exit 1
cd "$dir" || exit 1
TMPDIR="$dir" HOME="$dir" setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups -- "$copy" "$@"
