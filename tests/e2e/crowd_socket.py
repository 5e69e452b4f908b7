#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# Another program of the same user crowding a local socket: opens <count>
# connections to <socket> and sends nothing. It raises its own descriptor
# limit for them, prints "held <n>" once it has as many as it could get within
# ten seconds, and keeps them until it is ended; "short" when its limit cannot
# be raised that far.
import resource
import signal
import socket
import sys
import time

path, count = sys.argv[1], int(sys.argv[2])
soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
if hard != resource.RLIM_INFINITY and hard < count + 64:
    print("short", flush=True)
    sys.exit(0)
resource.setrlimit(resource.RLIMIT_NOFILE, (count + 64, hard))
held = []
deadline = time.monotonic() + 10
while len(held) < count and time.monotonic() < deadline:
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    s.setblocking(False)
    while time.monotonic() < deadline:
        try:
            s.connect(path)
            held.append(s)
            break
        except BlockingIOError:  # the queue is full: tried again
            time.sleep(0.0002)
print("held", len(held), flush=True)
signal.pause()
