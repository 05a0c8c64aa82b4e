#!/usr/bin/env python3
"""Reads a ZIP file with the ZIP readers of the system, for the tests of standard members.

  zip_readers.py ARCHIVE

Prints one line per member in directory order, as Python's zipfile sees it:
  "M <name>\t<method>\t<size>\t<utf8 flag 0|1>\t<local extra length>"
then one "FAIL <reader>: <what>" line per reader that does not read every member back with its
checksum: Python's zipfile (testzip), "unzip -t" and "7z t". A reader that is not installed is
left out with a "SKIP <reader>" line.
"""
import shutil
import struct
import subprocess
import sys
import zipfile


def main(path):
    try:
        with zipfile.ZipFile(path) as z, open(path, "rb") as f:
            for i in z.infolist():
                f.seek(i.header_offset)
                local = f.read(30)
                if local[:4] != b"PK\x03\x04":
                    print("FAIL zipfile: %s has no local header" % i.filename)
                    continue
                extra = struct.unpack("<H", local[28:30])[0]
                print("M %s\t%d\t%d\t%d\t%d" % (i.filename, i.compress_type, i.file_size,
                                                 1 if i.flag_bits & 0x800 else 0, extra))
            bad = z.testzip()
            if bad is not None:
                print("FAIL zipfile: %s fails its check" % bad)
    except Exception as e:  # every fault is a line of the report
        print("FAIL zipfile: %s: %s" % (type(e).__name__, e))
    for reader, command in (("unzip", ["unzip", "-tqq", path]), ("7z", ["7z", "t", "-bd", path])):
        if not shutil.which(command[0]):
            print("SKIP %s" % reader)
            continue
        r = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        if r.returncode != 0:
            print("FAIL %s: exit %d: %s" % (reader, r.returncode, r.stdout.decode(errors="replace")[-400:]))


if __name__ == "__main__":
    main(sys.argv[1])
