#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Ringing across midnight: armed for 23:00 at 23:59:50, the alarm rings at
# once; after midnight the time of day starts again from zero, the tones
# stop, and the red panel, the banner and "Sair" stay until the user quits.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/backend_x11.sh"

backend_start
mkdir -p "$HOME/ponto"
printf '23:00\r\n' >"$HOME/ponto/arqtxt.doc"
# Dated long ago: a save, in place, dates it now.
touch -d @0 "$HOME/ponto/arqtxt.doc"

# The real pace: midnight comes 10 s after the start.
T0=$(date +%s%N)
since_start_ms() { echo $((($(date +%s%N) - T0) / 1000000)); }
start_ponto '@2026-12-22 23:59:50'
wait_main_window 20
wait_active

# The field shows the restored 23:00; OK alone arms it and saves it again.
press_ok "$WID"
saved_again() { saved_is '23:00\r\n' && [ "$(stat -c %Y "$HOME/ponto/arqtxt.doc")" != 0 ]; }
wait_for 5 "OK to save '23:00' CR LF again (the file dated now)" saved_again

wait_for 8 "the window to go maximised and above before midnight" is_taken_over
taken_ms=$(since_start_ms)
log "taken over $taken_ms ms after the start"
TWID=$(taken_over_window)
read -r cx cy _ _ < <(client_geometry "$TWID") || fail "xwininfo on window $TWID"
wait_for 10 "red clock panel, black banner text and the 'Sair' button on screen" takeover_drawn "$cx" "$cy"
shot before-midnight >/dev/null

wait_tone01 8 "before midnight"
t=$(since_start_ms)
[ "$t" -lt 9000 ] || fail "two cycles took until ${t} ms after the start, too close to midnight to tell"
[ "$(capture_growth 1.5)" -gt 0 ] || fail "the capture is not growing at 23:59:5x"
log "ringing at $(since_start_ms) ms: $(capture_bytes) bytes"

# Midnight is at 10 s. pv hands the capture one second's worth at a time.
stopped() { [ "$(capture_growth 2.5)" -eq 0 ]; }
wait_for 20 "the sound to stop after midnight" stopped
# The device is closed a few seconds after the last tone: its reader ends,
# handing on what it still held. Only then is the capture complete.
reader_gone() { ! pgrep -f -- "$CAPTURE" >/dev/null; }
wait_for 15 "the sound device closed after the ringing (its reader gone)" reader_gone
bytes=$(capture_bytes)
log "silent from about $(since_start_ms) ms: $bytes bytes captured"
# Ringing from the takeover to midnight, give or take the pipe's lag.
least=$((96 * (10000 - taken_ms - 1500)))
[ "$bytes" -ge "$least" ] ||
    fail "only $bytes bytes of sound (at least $least expected): the tones stopped before midnight"
hold_for 4 "no more sound after midnight" eval '[ "$(capture_bytes)" -eq "$bytes" ]'

# Nothing undoes the takeover, and the clock goes on past midnight.
is_taken_over || fail "the window is no longer maximised and above after midnight: $(net_wm_state "$TWID")"
TWID=$(taken_over_window)
read -r cx cy _ _ < <(client_geometry "$TWID") || fail "xwininfo on window $TWID"
takeover_drawn "$cx" "$cy" || fail "red panel, banner or 'Sair' gone after midnight"
after=$(shot after-midnight)
log "after midnight: red panel pixels $(panel_red "$after" "$cx" "$cy"), banner dark pixels $(banner_dark "$after" "$cx" "$cy")"
clock_moved "$cx" "$cy"
wait_for 5 "the clock label to change after midnight" clock_moved "$cx" "$cy"

click_sair "$TWID"
check_quiet
log "PASS"
