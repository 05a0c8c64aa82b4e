#!/usr/bin/env bash
# Draws the demo book's pictures and its green interface scheme with ImageMagick.
# The results are committed; run this again only to change them.
set -euo pipefail
cd "$(dirname "$0")"
mkdir -p scheme notes/basics notes/links
c=convert
# The book's own scheme: a green frame.
$c -size 137x49 gradient:'#f1f8f1-#8cc08f' scheme/ExeTL.jpg
$c -size 137x49 gradient:'#f1f8f1-#8cc08f' scheme/ExeTR.jpg
$c -size 300x49 gradient:'#f1f8f1-#8cc08f' scheme/ExeTC.jpg
$c -size 137x20 gradient:'#8cc08f-#4f8a53' scheme/ExeBL.jpg
$c -size 137x20 gradient:'#8cc08f-#4f8a53' scheme/ExeBR.jpg
$c -size 300x20 gradient:'#8cc08f-#4f8a53' scheme/ExeBC.jpg
for m in ExeLT ExeLC ExeLB ExeRT ExeRC ExeRB; do $c -size 10x120 xc:'#7fb483' scheme/$m.jpg; done
$c -size 40x40 gradient:'#ffffff-#a5d6a7' -fill '#2e6b32' -draw 'roundrectangle 9,6 31,34 3,3' \
   -fill '#e8f5e9' -draw 'rectangle 13,10 27,14' scheme/ExeICO.jpg
$c -size 64x64 xc:'#f4faf4' +noise Uniform -modulate 100,20 -fill '#f4faf4' -colorize 85% scheme/ExeLisBJ.jpg
$c -size 64x64 xc:'#fffdf5' +noise Uniform -modulate 100,10 -fill '#fffdf5' -colorize 88% scheme/ExeTxtBJ.jpg
printf '[Window]\nExeTW=49\nExeBW=20\nExeLW=10\nExeRW=10\n' > scheme/sizes.ini
# Pictures of the notes, drawn where the notes use them.
$c -size 360x120 gradient:'#fff3e0-#ffb74d' -font DejaVu-Sans-Bold -pointsize 30 -fill '#6d4c41' \
   -gravity center -annotate +0+0 'Brenquil' notes/banner.png
$c -size 96x96 xc:'#e3f2fd' -fill '#1565c0' -draw 'circle 48,48 48,12' -fill white -font DejaVu-Sans-Bold \
   -pointsize 40 -gravity center -annotate +0+0 '?' notes/basics/help.jpg
$c -size 180x120 gradient:'#e8eaf6-#9fa8da' -fill '#283593' -draw 'polygon 20,100 90,20 160,100' notes/basics/mountain.gif
$c -size 96x96 xc:'#fbe9e7' +noise Uniform -modulate 100,15 -fill '#fbe9e7' -colorize 80% notes/basics/paper.jpg
$c -size 32x32 xc:none -fill '#c62828' -draw 'circle 16,16 16,3' notes/links/dot.ico
