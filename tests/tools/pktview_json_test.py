#!/usr/bin/env python3
"""pktview --json, parsed by Python's json module, against packet files built
byte by byte here.

    pktview_json_test.py PKTVIEW
"""
import json
import os
import struct
import subprocess
import sys
import tempfile
import unittest

PKTVIEW = None


def header(tosys, touser, fromsys, main_type, minor_type, daten, length,
           fromuser=0, list_len=0, method=0):
    return struct.pack("<HHHHHHHIIH", tosys, touser, fromsys, fromuser,
                       main_type, minor_type, list_len, daten, length, method)


def packet(main_type, payload, tosys=1, touser=0, fromsys=28, minor_type=0,
           daten=0, **extra):
    return header(tosys, touser, fromsys, main_type, minor_type, daten,
                  len(payload), **extra) + payload


def fields(tosys=1, touser=0, fromsys=28, main_type=0, minor_type=0, daten=0,
           length=0, fromuser=0, list_len=0, method=0):
    return {"tosys": tosys, "touser": touser, "fromsys": fromsys,
            "fromuser": fromuser, "main_type": main_type,
            "minor_type": minor_type, "list_len": list_len, "daten": daten,
            "length": length, "method": method}


def latin1(data):
    return data.decode("latin-1")


class PktviewJson(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)

    def run_json(self, name, data, options=()):
        path = os.path.join(self.dir.name, name)
        with open(path, "wb") as f:
            f.write(data)
        r = subprocess.run([PKTVIEW, "--json", *options, path], capture_output=True)
        lines = r.stdout.decode("ascii" if not options else "utf-8").splitlines()
        return r, path, [json.loads(line) for line in lines]

    def test_every_kind_with_every_field(self):
        body = b"line one\r\n\r\nline \"three\" \\ end\r\n"
        mail7 = (b"JOHN SMITH\0" + b"Hello\0" + b"Ann <ann@far>\r\n" +
                 b"Mon, 7 Jan 1991\r\n" + body)
        mail2 = b"Re: x\0" + b"bob@hub\r\n" + b"Tue\r\n"          # empty body
        post3 = b"\0" + b"\r\n" + b"\r\n" + b"x\r\n"                # empty texts
        post26 = b"GEN\0" + b"Hi\0" + b"Ann\r\n" + b"Mon\r\n" + b"x\r\n"
        data = (packet(7, mail7, tosys=5, daten=662515503) +
                packet(2, mail2, touser=12, tosys=34, daten=4294967295) +
                packet(3, post3, minor_type=65535) +
                packet(26, post26, fromsys=12))
        r, path, objs = self.run_json("P28.NET", data)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stderr, b"")
        self.assertEqual(len(objs), 4)
        want = [
            dict(file=path, offset=0, **fields(tosys=5, main_type=7, daten=662515503,
                                              length=len(mail7)),
                 kind="mail to user name", name="JOHN SMITH", subject="Hello",
                 sender="Ann <ann@far>", date="Mon, 7 Jan 1991", body=latin1(body),
                 body_length=len(body), well_formed=True, faults=[]),
            dict(file=path, offset=24 + len(mail7),
                 **fields(tosys=34, touser=12, main_type=2, daten=4294967295, length=len(mail2)),
                 kind="mail to user number", subject="Re: x", sender="bob@hub", date="Tue",
                 body="", body_length=0, well_formed=True, faults=[]),
            dict(file=path, offset=48 + len(mail7) + len(mail2),
                 **fields(main_type=3, minor_type=65535, length=len(post3)),
                 kind="post to numbered subtype", subject="", sender="", date="",
                 body="x\r\n", body_length=3, well_formed=True, faults=[]),
            dict(file=path, offset=72 + len(mail7) + len(mail2) + len(post3),
                 **fields(fromsys=12, main_type=26, length=len(post26)),
                 kind="post to named subtype", subtype="GEN", subject="Hi", sender="Ann",
                 date="Mon", body="x\r\n", body_length=3, well_formed=True, faults=[]),
        ]
        self.assertEqual(objs, want)

    def test_bytes_come_back_as_latin1(self):
        every_byte = bytes(range(256))
        subject = bytes(b for b in range(1, 256) if b not in (10, 13))
        payload = subject + b"\0" + "Jörg".encode("utf-8") + b"\r\n" + b"\xe9t\xe9\r\n" + every_byte
        r, _, objs = self.run_json("P1.NET", packet(3, payload, minor_type=7))
        self.assertEqual(r.returncode, 0, r.stderr)
        # Printable ASCII lines, every other byte escaped: DEL too, which JSON
        # would let stand raw, but a terminal or a log would not show.
        self.assertEqual([b for b in set(r.stdout) if not 0x20 <= b < 0x7f], [10])
        self.assertIn(b"\\u007f", r.stdout)
        self.assertIn(b"~\\u007f\\u0080", r.stdout)
        (o,) = objs
        self.assertEqual(o["subject"].encode("latin-1"), subject)
        self.assertEqual(o["sender"].encode("latin-1"), "Jörg".encode("utf-8"))
        self.assertEqual(o["date"].encode("latin-1"), b"\xe9t\xe9")
        self.assertEqual(o["body"].encode("latin-1"), every_byte)
        self.assertEqual(o["body_length"], 256)

    def test_charset_gives_the_texts_as_utf8(self):
        # Every byte of CP437 against Python's own table of the set.
        every_byte = bytes(range(256))
        subject = bytes(b for b in range(1, 256) if b not in (10, 13))
        payload = (b"SYSOP\0" + subject + b"\0" + b"J\x81rgen M\x81ller\r\n" +
                   b"Mon\r\n" + every_byte)
        r, _, objs = self.run_json("P28.NET", packet(7, payload), ["--charset", "CP437"])
        self.assertEqual(r.returncode, 0, r.stderr)
        (o,) = objs
        self.assertEqual(o["name"], "SYSOP")
        self.assertEqual(o["subject"], subject.decode("cp437"))
        self.assertEqual(o["sender"], "J\u00fcrgen M\u00fcller")
        self.assertEqual(o["body"], every_byte.decode("cp437"))
        self.assertEqual(o["body_length"], 256)  # the bytes of the packet

    def test_charset_of_a_payload_that_does_not_split(self):
        payload = b"\x81ber\0no second NUL \xdb"
        r, _, (o,) = self.run_json("P1.NET", packet(7, payload), ["--charset=cp850"])
        self.assertEqual(r.returncode, 1)
        self.assertEqual(o["payload"], payload.decode("cp850"))
        self.assertEqual(o["payload_length"], len(payload))

    def test_faults_are_named(self):
        cases = [
            ("a CR inside the subject", packet(2, b"a\rb\0s\r\nd\r\n", touser=3),
             ["the subject holds a CR"]),
            ("an LF inside the date", packet(7, b"N\0s\0f\r\nd\ne\r\n"),
             ["the date holds an LF"]),
            ("header fields off the kinds", packet(26, b"G\0s\0f\r\nd\r\n", touser=4,
                                                   minor_type=2, method=1),
             ["method is 1, not 0", "touser is 4, not 0", "minor_type is 2, not 0"]),
        ]
        for what, data, faults in cases:
            with self.subTest(what):
                r, _, (o,) = self.run_json("P1.NET", data)
                self.assertEqual(r.returncode, 1)
                self.assertFalse(o["well_formed"])
                self.assertEqual(o["faults"], faults)

    def test_a_payload_that_does_not_split_is_given_whole(self):
        payload = b"NAME\0subject without its NUL\r\n"
        r, path, objs = self.run_json("P1.NET", packet(26, payload))
        self.assertEqual(r.returncode, 1)
        self.assertEqual(objs, [dict(file=path, offset=0, **fields(main_type=26, length=len(payload)),
                                     kind="post to named subtype", payload=latin1(payload),
                                     payload_length=len(payload), well_formed=False,
                                     faults=["the payload does not split into its texts"])])

    def test_a_partial_packet_is_no_object(self):
        whole = packet(3, b"s\0f\r\nd\r\nbody", minor_type=1)
        r, path, objs = self.run_json("P1.NET", whole + whole[:30])
        self.assertEqual(r.returncode, 1)
        self.assertEqual([o["offset"] for o in objs], [0])
        self.assertEqual(r.stderr.decode(),
                         "pktview: %s: 30 byte(s) after the last whole packet: "
                         "not a run of whole packets\n" % path)


if __name__ == "__main__":
    PKTVIEW = sys.argv.pop(1)
    unittest.main(verbosity=2)
