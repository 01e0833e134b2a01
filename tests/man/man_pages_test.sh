#!/usr/bin/env bash
# Every manual page in the given folder renders with man -l without a
# warning and, where mandoc is installed, passes its lint at the warning
# level.
#
#   man_pages_test.sh MANDIR
set -u
dir=$1
if ! command -v man >/dev/null; then
  echo "man is missing: skipped"
  exit 77
fi
shopt -s nullglob
pages=("$dir"/*.[1-9])
if [ ${#pages[@]} -eq 0 ]; then
  echo "no manual pages in $dir"
  exit 1
fi
command -v mandoc >/dev/null || echo "mandoc is missing: its lint is not run"
status=0
for page in "${pages[@]}"; do
  clean=yes
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  if [ -n "$warnings" ]; then
    printf '%s: man -l warns:\n%s\n' "$page" "$warnings"
    clean=no
  fi
  if ! LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" 2>/dev/null | grep -q '^NAME'; then
    echo "$page: renders without a NAME section"
    clean=no
  fi
  if command -v mandoc >/dev/null && ! mandoc -Tlint -W warning "$page"; then
    clean=no
  fi
  if [ $clean = yes ]; then echo "$page: renders clean"; else status=1; fi
done
exit $status
