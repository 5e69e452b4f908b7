#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The window offers no close box of its own, yet closing it through the
# window manager ends the program as "Sair" does, with status 0: once with
# openbox's Alt+F4 and once with the close button openbox draws anyway.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/backend_x11.sh"

backend_start
mkdir -p "$HOME/ponto"
printf '18:00\r\n' >"$HOME/ponto/arqtxt.doc"

start_ponto
wait_main_window 20
wait_active
# Through the server, not sent to the window: openbox holds the Alt+F4 grab.
backend_key alt+F4
expect_exit Alt+F4
check_quiet
log "Alt+F4: status 0"

start_ponto
wait_main_window 20
wait_active
wait_for 10 "frame extents on the main window" frame_extents "$WID"
read -r _ fr ft _ < <(frame_extents "$WID") || fail "no frame extents on window $WID"
read -r cx cy cw _ < <(client_geometry "$WID") || fail "xwininfo on window $WID"
# openbox's close button is the last one in the title bar, 11 px in from the
# frame's right edge.
x=$((cx + cw + fr - 11))
y=$((cy - ft + ft / 2))
shot before-close >/dev/null
backend_click "$x" "$y" 0.2
expect_exit "the title bar's close button"
check_quiet
log "close button at $x,$y: status 0"
log "PASS"
