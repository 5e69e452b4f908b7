#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# Reads a sound server sink's monitor as raw 48 kHz mono S16 (parec) and
# prints one line per 10 ms as it arrives: the wall clock in ms, the level
# (RMS) and the frequency from the zero crossings (0 when silent).
import math
import struct
import sys
import time

CHUNK = 480  # 10 ms
out = sys.stdout
data = sys.stdin.buffer
while True:
    raw = data.read(CHUNK * 2)
    if len(raw) < CHUNK * 2:
        break
    now = int(time.time() * 1000)
    samples = struct.unpack('<%dh' % CHUNK, raw)
    rms = math.sqrt(sum(s * s for s in samples) / CHUNK)
    crossings = sum(1 for a, b in zip(samples, samples[1:]) if (a < 0) != (b < 0))
    hz = int(crossings * 100 / 2) if rms > 500 else 0
    out.write('%d %d %d\n' % (now, rms, hz))
    out.flush()
