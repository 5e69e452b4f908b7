#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# With no window manager nothing ever activates, maximises or raises the
# window: the saved time is restored all the same, once, so OK saves it and
# not the field's initial 18:00; at the departure time the window covers the screen
# by itself, stays above a window mapped over it, and "Sair" ends it.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/backend_x11.sh"

start_x
# The session bus a desktop session has: without one the program says so.
start_bus
mkdir -p "$HOME/ponto"
printf '17:45\r\n' >"$HOME/ponto/arqtxt.doc"
# The departure comes 8 s after the start.
start_ponto '@2026-12-22 17:44:52'
wait_main_window 20
[ -z "$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -i window)" ] || fail "a window manager is running"

# The restore comes shortly after the first frame; OK then saves it.
sleep 1.5
# Dated long ago: a save, in place, dates it now.
changed() { [ "$(stat -c %Y "$HOME/ponto/arqtxt.doc")" != 0 ]; }
touch -d @0 "$HOME/ponto/arqtxt.doc"
press_ok "$WID"
wait_for 5 "OK to write ~/ponto/arqtxt.doc again" changed
saved_is '17:45\r\n' || fail "OK saved '$(od -An -c "$HOME/ponto/arqtxt.doc" | tr -s ' ')', not the restored 17:45"

# Another program's window over ours before the alarm.
xlogo -geometry 1280x1024+0+0 >/dev/null 2>&1 &
STARTED+=("$!")
wait_for 10 "another window mapped" eval '[ -n "$(xdotool search --onlyvisible --classname xlogo 2>/dev/null)" ]'

covers_screen() { [ "$(client_geometry "$WID")" = "0 0 1280 1024" ]; }
wait_for 15 "the window to cover the 1280x1024 screen" covers_screen
wait_for 5 "red clock panel, black banner text and the 'Sair' button on screen" takeover_drawn 0 0
shot alarm >/dev/null
click_sair "$WID"
check_quiet
log "PASS"
