#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Another X server, started by nobody this test knows: another root's, which
# shares this network but not this /tmp, so nothing shows of it here but its
# abstract socket (no lock file, no socket file). It takes the first number
# from :90 that lock files and socket files show free. A server started
# here on that number fails to bind it and ends; on a busy machine it took
# seconds to, its lock file naming it meanwhile: here it is stopped for good
# the moment its lock file shows. start_x, for one screen and for two heads,
# must come up on a server it started itself and never hand over the other
# one. The whole test runs in namespaces of its own (x_enter_namespaces), so
# the server planted here is in nobody else's way.
source "$(dirname "$0")/lib.sh"
x_enter_namespaces 0 "$@"

looks_free() { [ ! -e "/tmp/.X$1-lock" ] && [ ! -e "/tmp/.X11-unix/X$1" ]; }
n=90
until looks_free "$n"; do n=$((n + 1)); done

# Its own /tmp: its lock file and socket file go there, out of sight; its
# abstract socket is in the network namespace this test shares with it.
unshare --user --map-root-user --mount --fork --kill-child=KILL \
    bash -c 'mount -t tmpfs foreign-tmp /tmp && exec Xvfb ":$1" -screen 0 320x200x24 -nolisten tcp -noreset' \
    foreign "$n" >"$WORK/foreign.log" 2>&1 &
track_pid "$!"
wait_for 30 "the other server to answer on :$n" x_answers ":$n"
looks_free "$n" || fail "the other server on :$n shows a lock file or socket file here"
xprop -display ":$n" -root -f PONTO_E2E_FOREIGN 8s -set PONTO_E2E_FOREIGN yes ||
    fail "could not mark the other server's root window"
log "another server on :$n, seen only by its abstract socket"

# Holds for 15 s whatever server takes the lock file of :n here, once it has
# it, and lets it go when ended (a server killed while held would leave its
# lock file in the shared /tmp). A server makes a temporary file first, writes its pid there and links
# it as the lock file: it is stopped as the first shows and let on in small
# steps until the second is there. This test's pid namespace holds a few
# processes: the server is found by its name, its arguments and its /tmp
# (this one, not the other server's).
python3 - "$n" "$WORK/watching" <<'EOF' >"$WORK/watcher.log" 2>&1 &
import ctypes, os, signal, struct, sys, threading, time
libc = ctypes.CDLL(None, use_errno=True)
fd = libc.inotify_init()
IN_CREATE = 0x100
if fd < 0 or libc.inotify_add_watch(fd, b"/tmp", IN_CREATE) < 0:
    sys.exit("inotify: " + os.strerror(ctypes.get_errno()))
held = []

def release(*_):
    for pid in held:
        try:
            os.kill(pid, signal.SIGCONT)
        except OSError:
            pass
    for _ in range(30):
        if not any(os.path.exists("/proc/%d" % pid) for pid in held):
            break
        time.sleep(0.1)
    try:
        if int(open(lock).read().strip()) in held:
            os.unlink(lock)
    except (OSError, ValueError):
        pass
    os._exit(0)

signal.signal(signal.SIGTERM, release)
open(sys.argv[2], "w").close()
display = (":" + sys.argv[1]).encode()
temporary, lock = ".tX%s-lock" % sys.argv[1], "/tmp/.X%s-lock" % sys.argv[1]

def servers():
    here = os.readlink("/proc/self/ns/mnt")
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            if os.readlink("/proc/%s/ns/mnt" % pid) == here and \
                    open("/proc/%s/comm" % pid).read().strip() in ("Xvfb", "Xephyr") and display in open("/proc/%s/cmdline" % pid, "rb").read().split(b"\0")[1:]:
                yield int(pid)
        except OSError:
            pass

while True:
    buf = os.read(fd, 65536)
    while buf:
        size = struct.unpack("iIII", buf[:16])[3]
        name = buf[16:16 + size].rstrip(b"\0").decode(errors="replace")
        buf = buf[16 + size:]
        if name != temporary:
            continue
        for pid in servers():
            try:
                os.kill(pid, signal.SIGSTOP)
                held.append(pid)
                for _ in range(100000):
                    if os.path.exists(lock):
                        break
                    os.kill(pid, signal.SIGCONT)
                    os.kill(pid, signal.SIGSTOP)
                print("stopped", pid, "with" if os.path.exists(lock) else "without", lock, flush=True)
                threading.Timer(15, os.kill, (pid, signal.SIGCONT)).start()
            except OSError as e:
                print("missed", pid, e, flush=True)
EOF
track_pid "$!"
wait_for 10 "the lock file watcher" test -e "$WORK/watching"

# own_display <size> <root size>: start_x's display answers, is not the
# other server's and has the size asked for.
own_display() {
    local size=$1 got
    x_answers "$DISPLAY" || fail "start_x $size: $DISPLAY does not answer"
    if xprop -root PONTO_E2E_FOREIGN 2>/dev/null | grep -q '='; then
        fail "start_x $size handed over $DISPLAY, where the other server answers"
    fi
    got=$(xdpyinfo | awk '/dimensions:/ {print $2; exit}')
    [ "$got" = "$2" ] || fail "start_x $size: $DISPLAY is ${got:-of no size}, not $2"
    log "start_x $size: its own server on $DISPLAY"
}

start_x 640x480
own_display 640x480 640x480
start_x 640x480+320x240
own_display 640x480+320x240 960x480

# A server that ends at once gives no display at all.
if x_on_free_display "$WORK/none.log" false; then
    fail "x_on_free_display gave $X_FOUND for a server that never ran"
fi
# Nor one that names the other server's number and holds nothing there.
printf '#!/bin/sh\necho %s >&3\nexec sleep 30\n' "$n" >"$WORK/lying-server"
chmod +x "$WORK/lying-server"
if x_on_free_display "$WORK/lying.log" "$WORK/lying-server"; then
    fail "x_on_free_display gave $X_FOUND, named by a server that does not hold it"
fi
x_answers ":$n" || fail "the other server on :$n went away"
log "passed"
