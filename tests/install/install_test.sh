#!/usr/bin/env bash
# The install, tried as a sysop would: install into a fresh prefix, put the
# installed examples into the installed BBS directory, run the installed
# importers on the example mail message and news batch, and check the
# packets they leave byte by byte, with the installed pktview and manual
# pages.
#
#   install_test.sh CMAKE BUILD_DIR SOURCE_DIR BBS_DIR
set -euo pipefail
cmake=$1 build=$2 source=$3 bbs_dir=$4
case $bbs_dir in
  /*) echo "the BBS directory $bbs_dir is absolute, outside a test prefix: skipped"; exit 77 ;;
esac
if ! command -v python3 >/dev/null; then
  echo "python3 is missing: skipped"
  exit 77
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/drell-install-XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
"$cmake" --install "$build" --prefix "$prefix" >"$work/install.out"

bbs=$prefix/$bbs_dir
examples=$prefix/share/doc/drell/examples
for f in "$bbs/sarvel" "$bbs/tolvan" "$prefix/bin/pktview"; do
  [ -x "$f" ] || { echo "not installed: $f"; exit 1; }
done
# The tools that this build made, where their libraries were found.
for tool in newsdrop unmime; do
  if [ -x "$build/$tool/$tool" ] && [ ! -x "$prefix/bin/$tool" ]; then
    echo "not installed: $prefix/bin/$tool"
    exit 1
  fi
done
for f in TAMB.INI NEWS.LST ALIASES crontab tolvan.service tolvan.timer rnews exim4/150_drell_bbs exim4/30_drell_bbs; do
  [ -f "$examples/$f" ] || { echo "example not installed: $f"; exit 1; }
done
for page in "$source"/man/*.[1-9]; do
  name=$(basename "$page")
  [ -f "$prefix/share/man/man${name##*.}/$name" ] || { echo "manual page not installed: $name"; exit 1; }
done
grep -qF "GATEWAY bbs.example.org $bbs/net/ $bbs/spool/ 1 28" "$examples/TAMB.INI"
grep -qF "ExecStart=$bbs/tolvan" "$examples/tolvan.service"
grep -qF "cd $bbs && $bbs/tolvan" "$examples/crontab"
[ -x "$examples/rnews" ] || { echo "the rnews example is not executable"; exit 1; }
grep -qxF "exec $prefix/bin/newsdrop --bbs $bbs --gateway bbs.example.org" "$examples/rnews"
grep -qxF "  command = /bin/sh -c 'exec $bbs/sarvel -d \"\\\$RECIPIENT\"'" "$examples/exim4/30_drell_bbs"

# The installed pages are found by section and name.
if command -v man >/dev/null; then
  for page in "$prefix"/share/man/man*/*; do
    name=$(basename "$page")
    MANWIDTH=80 man -M "$prefix/share/man" "${name##*.}" "${name%.*}" 2>&1 | grep -q '^NAME' ||
      { echo "man does not find $name under the prefix"; exit 1; }
  done
fi

# A BBS set up from the examples.
cp "$examples/TAMB.INI" "$examples/NEWS.LST" "$examples/ALIASES" "$bbs/"
mkdir -p "$bbs/net" "$bbs/spool"
cp "$source"/example/spool/* "$bbs/spool/"

"$bbs/sarvel" --help | grep -q '^Usage: sarvel'
"$bbs/tolvan" --version | grep -q '^tolvan (DRELL) '

cd "$work"  # anywhere: the programs find their files by their own path
start=$(date +%s)
env -u TMP -u TMPDIR TZ=UTC "$bbs/sarvel" <"$source/example/mail/hello.msg" >"$work/sarvel.out"
env -u TMP "$bbs/tolvan" >"$work/tolvan.out"
end=$(date +%s)

"$prefix/bin/pktview" --summary "$bbs/NET" >"$work/summary.out"
"$prefix/bin/pktview" --json "$bbs/net/p28.net" "$bbs/net/p1.net" >"$work/packets.json"

python3 - "$bbs" "$work" "$start" "$end" <<'PY'
import json, os, re, struct, sys

bbs, work, start, end = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])

def packet(tosys, touser, fromsys, main_type, minor_type, payload):
    return struct.pack("<HHHHHHHIIH", tosys, touser, fromsys, 0, main_type,
                       minor_type, 0, 0, len(payload), 0) + payload

def undated(data):
    """The packet file with every daten checked to lie in the run, then 0."""
    out, at = bytearray(data), 0
    while at < len(data):
        daten, length = struct.unpack_from("<II", data, at + 14)
        assert start <= daten <= end, (daten, start, end)
        out[at + 14:at + 18] = b"\0\0\0\0"
        at += 24 + length
    assert at == len(data)
    return bytes(out)

def read(name):
    with open(os.path.join(bbs, name), "rb") as f:
        return f.read()

mail = (b"Hello from the far side\0" + b"Ann Example <ann@far.away>\r\n" +
        b"Tue, 22 Dec 2026 09:05:03 +0000\r\n" +
        b"Hello, sysop.\r\n\r\nThis message came in over UUCP and was delivered by sarvel.\r\n")
want_p28 = (packet(1, 0, 28, 7, 0, b"JOHN SMITH\0" + mail) + packet(1, 5, 28, 2, 0, mail) +
            packet(1, 1, 28, 2, 0, mail))
first = (b"Pointers and arrays\0" + b"ann@far.away (Ann Example)\r\n" +
         b"22 Dec 2026 09:10:00 GMT\r\n" + b"An array is not a pointer.\r\n")
second = (b"Test, please ignore\0" + b"bob@hub (Bob)\r\n" + b"22 Dec 2026 09:11:00 GMT\r\n" +
          b"test\r\n")
want_p1 = (packet(1, 0, 28, 3, 12, first) + packet(1, 0, 28, 26, 0, b"GEN\0" + first) +
           packet(1, 0, 28, 26, 0, b"GEN\0" + second))

assert sorted(os.listdir(os.path.join(bbs, "net"))) == ["P1.NET", "P28.NET"], os.listdir(os.path.join(bbs, "net"))
assert undated(read("net/P28.NET")) == want_p28, "P28.NET"
assert undated(read("net/P1.NET")) == want_p1, "P1.NET"
assert os.listdir(os.path.join(bbs, "spool")) == [], "the batch is not deleted"

with open(os.path.join(work, "sarvel.out")) as f:
    lines = f.read().splitlines()
stamp = re.compile(r"^[A-Z][a-z]{2} [A-Z][a-z]{2} \d\d \d\d:\d\d:\d\d \d{4}$")
assert all(stamp.match(l) for l in lines[0::2]), lines
assert lines[1::2] == [
    "Mail from Ann Example <ann@far.away> to john smith@bbs.example.org delivered.",
    "Mail from Ann Example <ann@far.away> to 5@1 delivered.",
    "Mail from Ann Example <ann@far.away> to 1@1 delivered."], lines
log = read("DRELL.LOG").split(b"\r\n")
assert log[1::2][:3] == [l.encode() + b"\r" for l in lines[1::2]], log

with open(os.path.join(work, "tolvan.out")) as f:
    assert f.read() == (
        "Could not open %sCONFIG.DAT, using %s as temporary directory\n" % (bbs + "/", bbs + "/") +
        "Reading 2 articles from %s/SPOOL/D0001.DAT\n" % bbs.upper() +
        "Posting to subtype 12 (comp.lang.c)\n"
        "Posting to subtype GEN (misc.test)\n"
        "Posting to subtype GEN (misc.test)\n"), "tolvan's output"

with open(os.path.join(work, "packets.json")) as f:
    objs = [json.loads(l) for l in f]
assert [(o["main_type"], o["touser"], o.get("name", o.get("subtype"))) for o in objs] == [
    (7, 0, "JOHN SMITH"), (2, 5, None), (2, 1, None), (3, 0, None), (26, 0, "GEN"), (26, 0, "GEN")], objs
assert all(o["well_formed"] for o in objs)

with open(os.path.join(work, "summary.out")) as f:
    summary = [l for l in f.read().splitlines() if "daten" not in l]
assert summary == [
    "%s/NET/P1.NET: 3 packet(s), 351 bytes" % bbs, "  mails by name:   0", "  mails by number: 0",
    "  posts to subtype 12: 1", '  posts to subtype "GEN": 2',
    "%s/NET/P28.NET: 3 packet(s), 572 bytes" % bbs, "  mails by name:   1", "  mails by number: 2"], summary
PY
echo "installed into $prefix: the importers ran on the example BBS and left the packets expected"
