#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The X server replies a takeover tick takes before its first tone, first and
# later ticks, under one window manager (openbox unless told):
#   E2E_WM=<wm> bash bench/replies.sh <path-to-ponto> <path-to-libbench_xcb_replies.so> [ticks]
# The program starts four seconds before 18:00 with 17:59 saved, OK is
# pressed, and each ringing tick's line is printed (the first is the
# takeover's first tick). A throw-away desktop of tests/e2e/lib.sh.
here=$(cd "$(dirname "$0")" && pwd)
counter=$(readlink -f "$2")
count=${3:-5}
E2E_NAME=replies_${E2E_WM:-openbox}
set -- "$1"
source "$here/../tests/e2e/lib.sh"
source "$here/../tests/e2e/backend_x11.sh"
[ -f "$counter" ] || fail "no $counter (target bench_xcb_replies)"
backend_start
mkdir -p "$HOME/ponto"
printf '17:59\r\n' >"$HOME/ponto/arqtxt.doc"
faketime_lib=$(ls /usr/lib/*/faketime/libfaketime.so.1 2>/dev/null | head -1)
[ -n "$faketime_lib" ] || fail "libfaketime.so.1 not found (package libfaketime)"
: >"$PONTO_ERR"
LD_PRELOAD=$counter:$faketime_lib FAKETIME='@2026-12-22 17:59:56' NO_FAKE_STAT=1 "$PONTO" 2>"$PONTO_ERR" &
PONTO_PID=$!
STARTED+=("$PONTO_PID")
wait_main_window 20
wait_active
press_ok "$WID"
wait_for 10 "the window to go maximised and above" is_taken_over
ticks_counted() { [ "$(grep -c '^REPLIES' "$PONTO_ERR")" -ge "$count" ]; }
wait_for $((count + 3)) "$count ringing ticks counted" ticks_counted
grep '^REPLIES' "$PONTO_ERR" | head -"$count"
