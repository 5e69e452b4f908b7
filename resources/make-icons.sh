#!/usr/bin/env bash
# Regenerates the committed PNGs from the SVG drawings, so the build itself
# needs no SVG converter. Run after editing any resources/*.svg.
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
render "$here/ok.svg" 20 "$here/ok.png"
render "$here/ok.svg" 40 "$here/ok@2x.png"
