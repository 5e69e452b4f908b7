#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Without ~/ponto the start-up restore fails: one error box titled "ponto"
# appears, is dismissed with Enter, and the program goes on with its clock.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/backend_x11.sh"

backend_start
[ ! -e "$HOME/ponto" ] || fail "the temporary HOME already has a ponto folder"
start_ponto
wait_main_window 20

has_box() { [ -n "$(windows_named ponto)" ]; }
wait_for 20 "an error box titled \"ponto\" from pid $PONTO_PID" has_box
BOX=$(windows_named ponto | head -1)
log "error box $BOX: $(xwininfo -id "$BOX" | awk '/geometry/ {print $2}')"
box=$(shot error-box)
log "screenshot of the box: $box"
[ ! -e "$HOME/ponto" ] || fail "the program created the ponto folder"

# The box has the focus; Enter presses its OK button.
xdotool windowactivate --sync "$BOX" >/dev/null 2>&1 || true
wait_for 10 "the error box to have the keyboard focus" eval '[ "$(xdotool getwindowfocus)" = "$BOX" ]'
backend_key Return
wait_for 10 "the error box to close after Enter" eval '! has_box'
# One failed restore, one box: none comes back with the ticks.
hold_for 3 "no further error box" eval '! has_box'
proc_alive "$PONTO_PID" || fail "ponto ended after the error box"

# The clock keeps going: its region changes, twice.
has_main_window || fail "the main window is gone"
WID=$(main_window)
read -r cx cy _ _ < <(client_geometry "$WID") || fail "xwininfo on window $WID"
clock_moved "$cx" "$cy"
wait_for 5 "the clock label to change" clock_moved "$cx" "$cy"
wait_for 5 "the clock label to change again" clock_moved "$cx" "$cy"
proc_alive "$PONTO_PID" || fail "ponto ended"
check_quiet
log "PASS"
