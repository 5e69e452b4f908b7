#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Regenerates the committed pictures from the SVG drawings, so the build
# itself needs no SVG converter. Run after editing any resources/*.svg.
# The PNGs are the installed icons; what the program compiles in is stored as
# 32-bit BMP with alpha, which it reads without inflating anything.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

render() { # svg size out
  if command -v rsvg-convert >/dev/null; then
    rsvg-convert --width "$2" --height "$2" --keep-aspect-ratio "$1" --output "$3"
  elif [ -x /usr/bin/convert ]; then
    /usr/bin/convert -background none -density 384 "$1" -resize "$2x$2" "PNG32:$3"
  else
    echo "make-icons.sh: need rsvg-convert (librsvg2-bin) or ImageMagick" >&2
    exit 1
  fi
}

# 16 px has its own pixel-aligned drawing; the big one blurs its face there.
render "$here/ponto-16.svg" 16 "$here/icons/ponto-16.png"
for size in 22 24 32 48 64 128 256; do
  render "$here/ponto.svg" "$size" "$here/icons/ponto-$size.png"
done

bitmap() { # png out.bmp
  if [ ! -x /usr/bin/convert ]; then
    echo "make-icons.sh: need ImageMagick for the BMPs" >&2
    exit 1
  fi
  /usr/bin/convert "$1" -define bmp:format=bmp5 "BMP:$2"
}
for size in 16 22 24 32 48 64; do
  bitmap "$here/icons/ponto-$size.png" "$here/icons/ponto-$size.bmp"
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
render "$here/ok.svg" 20 "$tmp/ok.png"
render "$here/ok.svg" 40 "$tmp/ok@2x.png"
bitmap "$tmp/ok.png" "$here/ok.bmp"
bitmap "$tmp/ok@2x.png" "$here/ok@2x.bmp"
