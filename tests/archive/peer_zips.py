#!/usr/bin/env python3
"""ZIP files as Python's zipfile writes them, for the archive update model test.

  peer_zips.py make OUT_DIR KIND SEED...
      writes OUT_DIR/KIND-SEED.zip and OUT_DIR/KIND-SEED.txt, a manifest of what the file
      holds: "C <hex archive comment>", then per member in directory order
      "M <hex name> <hex bytes> <external attributes> <dos time> <dos date> <hex comment>"; an
      empty text is "-".
  peer_zips.py check LIST
      LIST holds "A <path>", "N <hex name>" (every member in order) and "R <hex name> <hex bytes>"
      (members to read back). Prints one "FAIL ..." line per fault.

Kinds: deflate, descriptors, zip64, long (names and comments over 256 bytes), reordered (the
directory in another order than the data), gaps (filler between and in front of the members),
sfx (a program in front; offsets counted from the ZIP file's own start).
"""
import io
import random
import struct
import sys
import zipfile


class Unseekable(io.RawIOBase):
    """Makes zipfile write data descriptors, as it does to a pipe."""

    def __init__(self):
        self.buf = bytearray()

    def writable(self):
        return True

    def write(self, b):
        self.buf += b
        return len(b)


def content(rng):
    n = rng.choice([0, rng.randrange(1, 200), rng.randrange(200, 5000)])
    if rng.random() < 0.5:
        return bytes(rng.choice(b"abc  de\nfgh") for _ in range(n))
    return bytes(rng.randrange(256) for _ in range(n))


def name(rng, used, long_names):
    while True:
        stem = "".join(rng.choice("abcdefghijklmnopqrstuvwxyz0123456789_-")
                       for _ in range(rng.randrange(257, 400) if long_names else rng.randrange(1, 12)))
        n = ("p%sdir/" % rng.choice("ab") if rng.random() < 0.3 else "") + stem + ".dat"
        if n.lower() not in used:
            used.add(n.lower())
            return n


def build(kind, seed):
    rng = random.Random("%s-%d" % (kind, seed))
    long_names = kind == "long"
    members = []
    used = set()
    if rng.random() < 0.5:
        members.append(("pdir/", b"", (0o40755 << 16) | 0x10, True))
        used.add("pdir/")
    for _ in range(rng.randrange(2, 6)):
        attr = rng.choice([0x20, 0x21, (0o100644 << 16) | 0x20, 0o100600 << 16])
        members.append((name(rng, used, long_names), content(rng), attr, False))
    rng.shuffle(members)
    sink = Unseekable() if kind == "descriptors" else io.BytesIO()
    out = []
    with zipfile.ZipFile(sink, "w") as z:
        z.comment = ("peer %s %d" % (kind, seed)).encode() * (rng.randrange(0, 3))
        for n, data, attr, folder in members:
            y = rng.randrange(1981, 2099)
            info = zipfile.ZipInfo(n, (y, rng.randrange(1, 13), rng.randrange(1, 29), rng.randrange(24),
                                       rng.randrange(60), rng.randrange(0, 60, 2)))
            info.external_attr = attr
            info.compress_type = zipfile.ZIP_STORED if folder or rng.random() < 0.3 else zipfile.ZIP_DEFLATED
            c = rng.choice([b"", b"a comment", bytes(rng.choice(b"xyz ") for _ in range(rng.randrange(257, 600)))
                            if long_names else b"short"])
            info.comment = c
            if kind == "zip64" and not folder and rng.random() < 0.7:
                with z.open(info, "w", force_zip64=True) as f:
                    f.write(data)
            else:
                z.writestr(info, data)
            d = info.date_time
            dos_time = d[3] << 11 | d[4] << 5 | d[5] // 2
            dos_date = (d[0] - 1980) << 9 | d[1] << 5 | d[2]
            out.append((n, data, attr, dos_time, dos_date, c))
        comment = z.comment
    data = bytes(sink.buf if kind == "descriptors" else sink.getvalue())
    if kind in ("reordered", "gaps"):
        data = relayout(data, rng, reorder=kind == "reordered", gaps=kind == "gaps")
        order = relayout.order
        out = [out[i] for i in order]
    if kind == "sfx":
        data = b"#!/bin/sh\necho a self-extracting program\nexit 0\n" + b"\0" * rng.randrange(100, 3000) + data
    return data, out, comment


def relayout(data, rng, reorder, gaps):
    """The directory in another order than the data, or filler between the members."""
    end = data.rfind(b"PK\x05\x06")
    count, size, start = struct.unpack("<HII", data[end + 10:end + 20])
    entries = []
    at = start
    for _ in range(count):
        n, e, c = struct.unpack("<HHH", data[at + 28:at + 34])
        length = 46 + n + e + c
        entries.append(bytearray(data[at:at + length]))
        at += length
    offsets = [struct.unpack("<I", bytes(x[42:46]))[0] for x in entries]
    by_offset = sorted(range(count), key=lambda i: offsets[i])
    body = bytearray()
    for k, i in enumerate(by_offset):
        stop = offsets[by_offset[k + 1]] if k + 1 < count else start
        if gaps:
            body += b"~" * rng.randrange(1, 60)
        entries[i][42:46] = struct.pack("<I", len(body))
        body += data[offsets[i]:stop]
    if gaps:
        body += b"~" * rng.randrange(1, 60)
    order = list(range(count))
    if reorder:
        while order == sorted(order, key=lambda i: struct.unpack("<I", bytes(entries[i][42:46]))[0]):
            rng.shuffle(order)
            if count < 2:
                break
    relayout.order = order
    new_start = len(body)
    for i in order:
        body += entries[i]
    tail = bytearray(data[end:])
    tail[16:20] = struct.pack("<I", new_start)
    return bytes(body + tail)


def hexed(b):
    return b.hex() or "-"


def unhexed(t):
    return b"" if t == "-" else bytes.fromhex(t)


def make(out_dir, kind, seeds):
    for seed in seeds:
        data, members, comment = build(kind, int(seed))
        base = "%s/%s-%s" % (out_dir, kind, seed)
        with open(base + ".zip", "wb") as f:
            f.write(data)
        with open(base + ".txt", "w") as f:
            f.write("C %s\n" % hexed(comment))
            for n, d, attr, t, dd, c in members:
                f.write("M %s %s %d %d %d %s\n" % (hexed(n.encode()), hexed(d), attr, t, dd, hexed(c)))


def check(list_path):
    archives = []
    for line in open(list_path):
        f = line.split()
        if not f:
            continue
        if f[0] == "A":
            archives.append((f[1], [], []))
        elif f[0] == "N":
            archives[-1][1].append(unhexed(f[1]).decode())
        elif f[0] == "R":
            archives[-1][2].append((unhexed(f[1]).decode(), unhexed(f[2])))
    for path, names, reads in archives:
        try:
            with zipfile.ZipFile(path) as z:
                listed = [i.filename for i in z.infolist()]
                if listed != names:
                    print("FAIL %s: lists %r, expected %r" % (path, listed[:5], names[:5]))
                    continue
                for n, expected in reads:
                    if z.read(n) != expected:
                        print("FAIL %s: %s reads other bytes" % (path, n[:60]))
        except Exception as e:  # every fault is a line of the report
            print("FAIL %s: %s: %s" % (path, type(e).__name__, e))


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(sys.argv[2], sys.argv[3], sys.argv[4:])
    else:
        check(sys.argv[2])
