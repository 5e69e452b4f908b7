#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# The contrast of text against what is behind it, in one region of a
# screenshot, as WCAG 2 reckons it:
#   contrast.py <png> <x> <y> <w> <h>
# prints "background R,G,B text R,G,B ratio N.NN readable P": the
# background is the region's commonest colour, the text its colour of most
# contrast with that, and P how many pixels stand off the background by
# 4.5:1 or more (the strokes of text drawn in a readable colour).
import subprocess
import sys


def luminance(rgb):
    def channel(v):
        v /= 255.0
        return v / 12.92 if v <= 0.03928 else ((v + 0.055) / 1.055) ** 2.4
    r, g, b = (channel(v) for v in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def ratio(a, b):
    la, lb = sorted((luminance(a), luminance(b)), reverse=True)
    return (la + 0.05) / (lb + 0.05)


def main():
    png, x, y, w, h = sys.argv[1], *map(int, sys.argv[2:6])
    raw = subprocess.run(["/usr/bin/convert", png, "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage",
                          "-depth", "8", "rgb:-"], check=True, capture_output=True).stdout
    counts = {}
    for i in range(0, len(raw) - 2, 3):
        c = (raw[i], raw[i + 1], raw[i + 2])
        counts[c] = counts.get(c, 0) + 1
    background = max(counts, key=counts.get)
    text = max(counts, key=lambda c: ratio(c, background))
    readable = sum(n for c, n in counts.items() if ratio(c, background) >= 4.5)
    print("background %d,%d,%d text %d,%d,%d ratio %.2f readable %d"
          % (*background, *text, ratio(text, background), readable))


main()
