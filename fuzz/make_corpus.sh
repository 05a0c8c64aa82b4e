#!/usr/bin/env bash
# Remakes the committed seed corpora in fuzz/corpus/ from our own writers (make_corpus, built by
# fuzz/run into build-fuzz/), two standard ZIP files written by Python's zipfile and three small
# JPEG pictures (baseline, progressive, grey) and BMP and ICO pictures drawn by ImageMagick.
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
# BMP and ICO pictures in the layouts the decoder reads, drawn by ImageMagick.
mkdir -p fuzz/corpus/bmp
convert -size 8x6 gradient:red-blue -type TrueColor BMP3:fuzz/corpus/bmp/rgb24
convert -size 8x6 gradient:red-blue -alpha set -channel A -evaluate set 50% BMP:fuzz/corpus/bmp/alpha32
convert -size 8x6 gradient:red-blue -colors 2 -type Palette BMP3:fuzz/corpus/bmp/pal1
convert -size 8x6 gradient:red-blue -colors 200 -type Palette -compress RLE BMP3:fuzz/corpus/bmp/rle8
convert -size 8x6 gradient:red-blue -define bmp:subtype=RGB565 BMP:fuzz/corpus/bmp/bitfields565
convert -size 16x16 gradient:red-blue -colors 200 ICO:fuzz/corpus/bmp/ico_dib8
# The HTML writer reads the same documents as the RVF reader.
mkdir -p fuzz/corpus/html
cp fuzz/corpus/rvf/* fuzz/corpus/html/
