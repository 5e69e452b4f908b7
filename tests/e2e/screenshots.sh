#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Re-makes the README pictures: docs/janela.png (the window as it starts,
# with its frame) and docs/alarme.png (the whole screen taken over by the
# alarm). Usage: bash tests/e2e/screenshots.sh <path-to-ponto>
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/backend_x11.sh"
DOCS=$(cd "$(dirname "$0")/../../docs" && pwd) || fail "no docs folder"

backend_start
mkdir -p "$HOME/ponto"
printf '17:30\r\n' >"$HOME/ponto/arqtxt.doc"
start_ponto '@2026-12-22 17:29:54'
wait_main_window 20
wait_active
wait_for 10 "frame extents on the main window" frame_extents "$WID"
read -r fl fr ft fb < <(frame_extents "$WID") || fail "no frame extents on window $WID"
read -r cx cy cw ch < <(client_geometry "$WID") || fail "xwininfo on window $WID"
# Past the first tick, so the clock shows the time rather than its initial text.
clock_moved "$cx" "$cy"
wait_for 5 "the first clock tick" clock_moved "$cx" "$cy"
# The pointer off the window, so nothing shows hovered.
backend_move 100 900
sleep 0.3
full=$(shot janela-full)
/usr/bin/convert "$full" -crop "$((cw + fl + fr))x$((ch + ft + fb))+$((cx - fl))+$((cy - ft))" +repage \
    "$DOCS/janela.png" || fail "cropping $full"
log "wrote $DOCS/janela.png"

press_ok "$WID"
wait_for 15 "the alarm to take the screen over" is_taken_over
TWID=$(taken_over_window)
read -r cx cy _ _ < <(client_geometry "$TWID") || fail "xwininfo on window $TWID"
wait_for 10 "the taken-over window drawn" takeover_drawn "$cx" "$cy"
backend_move 1200 900
sleep 1.2
cp "$(shot alarme-full)" "$DOCS/alarme.png" || fail "copying the alarm screenshot"
log "wrote $DOCS/alarme.png"
