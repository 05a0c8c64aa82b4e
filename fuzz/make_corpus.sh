#!/usr/bin/env bash
# Remakes the committed seed corpora in fuzz/corpus/ from our own writers (make_corpus, built by
# fuzz/run into build-fuzz/), two standard ZIP files written by Python's zipfile and three small
# JPEG pictures (baseline, progressive, grey) drawn by ImageMagick.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -x build-fuzz/make_corpus ] || { echo "run fuzz/run first to build build-fuzz/make_corpus" >&2; exit 1; }
rm -rf fuzz/corpus
build-fuzz/make_corpus fuzz/corpus
python3 - <<'PY'
import io, zipfile
for name, method in (("standard_deflate", zipfile.ZIP_DEFLATED), ("standard_stored", zipfile.ZIP_STORED)):
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w", method) as z:
        z.writestr("a.txt", "alpha " * 20)
        z.writestr("dir/b.txt", "beta")
        z.comment = b"zip comment"
    # The first byte is the fuzz target's option byte: no password.
    with open(f"fuzz/corpus/archive/{name}", "wb") as f:
        f.write(b"\0" + buf.getvalue())
PY
# The update sequences: the first four bytes choose the kind of archive, the rest the updates.
python3 - <<'PY'
import os, random
os.makedirs("fuzz/corpus/archive_update", exist_ok=True)
for maker in range(7):
    with open(f"fuzz/corpus/archive_update/maker{maker}", "wb") as f:
        f.write(bytes([0, 0, 0, maker]) + random.Random(maker).randbytes(400))
PY
mkdir -p fuzz/corpus/jpeg
convert -size 8x8 gradient:red-blue fuzz/corpus/jpeg/baseline.jpg
convert -size 16x8 gradient:red-blue -interlace Plane fuzz/corpus/jpeg/progressive.jpg
convert -size 8x8 xc:gray -colorspace Gray fuzz/corpus/jpeg/grey.jpg
