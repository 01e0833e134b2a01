#!/usr/bin/env python3
"""The decoded text of every text/plain message among the fixtures, as
unmime gives it in UTF-8, agrees with Python's email package after the same
charset step (a byte invalid in its set one '?'; without a declared set, or
us-ascii with 8-bit bytes, UTF-8 where valid, else windows-1252); so do the
decoded Subject and From lines.

    differential_test.py UNMIME FIXTURES_DIR
"""
import codecs
import email
import email.header
import email.policy
import pathlib
import subprocess
import sys

codecs.register_error("one_per_byte", lambda e: ("?" * (e.end - e.start), e.end))

MIME_LINES = b"MIME-Version: 1.0\nContent-Type: text/plain; charset=UTF-8\nContent-Transfer-Encoding: 8bit\n\n"


def eight_bit(data):
    try:
        return data.decode("utf-8")
    except UnicodeDecodeError:
        return data.decode("windows-1252", "one_per_byte")


def charset_step(data, charset):
    if charset is None or codecs.lookup(charset).name == "ascii":
        return eight_bit(data)
    return data.decode(charset, "one_per_byte")


def header_text(raw):
    # Decoded words joined as RFC 2047 says; the text between them as it stands.
    parts = email.header.decode_header(raw)
    out = ""
    for data, charset in parts:
        if isinstance(data, str):
            out += data
        else:
            out += charset_step(data, charset)
    return " ".join(out.split())


def expected(message):
    msg = email.message_from_bytes(message, policy=email.policy.compat32)
    payload = msg.get_payload(decode=True)
    body = charset_step(payload, msg.get_content_charset()).replace("\r\n", "\n").rstrip("\n")
    fields = {}
    # The raw field, unfolded: 8-bit bytes by the 8-bit rule, then the
    # encoded-words by the email package.
    head = message.replace(b"\r\n", b"\n").split(b"\n\n", 1)[0].replace(b"\n ", b" ").replace(b"\n\t", b"\t")
    for line in head.split(b"\n"):
        name, sep, value = line.partition(b":")
        if sep and name.decode("ascii", "replace") in ("Subject", "From") and name.decode() not in fields:
            fields[name.decode()] = header_text(eight_bit(value.strip()))
    return fields, body + "\n" if body else ""


def converted(unmime, message):
    out = subprocess.run([unmime, "--charset", "UTF-8"], input=message, capture_output=True, check=True).stdout
    header, _, body = out.partition(MIME_LINES)
    fields = {}
    for line in header.decode("utf-8").split("\n"):
        name, sep, value = line.partition(": ")
        if sep and name in ("Subject", "From"):
            fields[name] = " ".join(value.split())
    return fields, body.decode("utf-8")


def main():
    unmime, fixtures = sys.argv[1], pathlib.Path(sys.argv[2])
    checked = failed = 0
    for path in sorted(fixtures.glob("*.eml")):
        message = path.read_bytes()
        msg = email.message_from_bytes(message, policy=email.policy.compat32)
        if msg.get_content_type() != "text/plain" or msg.get_param("format") == "flowed":
            continue
        checked += 1
        want, got = expected(message), converted(unmime, message)
        if want != got:
            failed += 1
            print(f"{path.name}: differs\n  python: {want!r}\n  unmime: {got!r}")
        else:
            print(f"{path.name}: agrees")
    if checked == 0:
        print("no text/plain fixtures")
        return 1
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
