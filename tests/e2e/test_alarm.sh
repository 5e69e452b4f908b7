#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A working day end to end: the saved time is restored, the user types a new
# departure time and confirms it, the file holds it, the alarm takes the
# screen over at that minute with the red panel, the banner and tone "01",
# and "Sair" ends the program normally.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/backend_x11.sh"

backend_start
mkdir -p "$HOME/ponto"
printf '17:30\r\n' >"$HOME/ponto/arqtxt.doc"

# Ten fake seconds per real second: 17:31 comes 7 s after the start.
T0=$(date +%s%N)
start_ponto '@2026-12-22 17:29:50 x10'
wait_main_window 20

# Placed at its place: frame at (622, 14), client area 376 x 194.
wait_for 10 "frame extents on the main window" frame_extents "$WID"
read -r fl fr ft fb < <(frame_extents "$WID") || fail "no frame extents on window $WID"
read -r cx cy cw ch < <(client_geometry "$WID") || fail "xwininfo on window $WID"
[ "$cw"x"$ch" = 376x194 ] || fail "client area is ${cw}x$ch, not 376x194"
[ $((cx - fl)),$((cy - ft)) = 622,14 ] ||
    fail "frame at $((cx - fl)),$((cy - ft)) (client at $cx,$cy, extents $fl,$fr,$ft,$fb), not 622,14"
[ "$(window_title "$WID")" = "Ponto Eletrônico" ] || fail "window title is '$(window_title "$WID")'"

# Drawn, and not red yet.
normal=$(shot normal)
[ "$(panel_red "$normal" "$cx" "$cy")" -lt 100 ] || fail "clock panel is red before the alarm ($normal)"

wait_active

# The mask holds five positions; Home and four digits replace the restored 17:30.
click_client "$WID" 84 130
backend_key Home
backend_type 1731
press_ok "$WID"

wait_for 10 "~/ponto/arqtxt.doc to hold exactly '17:31' CR LF" saved_is '17:31\r\n'
log "saved: $(od -An -c "$HOME/ponto/arqtxt.doc" | tr -s ' ')"

wait_for 60 "the window to go maximised and above (_NET_WM_STATE)" is_taken_over
elapsed_ms=$((($(date +%s%N) - T0) / 1000000))
log "taken over ${elapsed_ms} ms after the start"
# The fake clock cannot run ahead of ten times the real one: 70 fake seconds
# after 17:29:50 need at least 7 real ones. Earlier means it rang before 17:31.
[ "$elapsed_ms" -ge 6900 ] || fail "taken over after only ${elapsed_ms} ms, i.e. before 17:31"
TWID=$(taken_over_window)
log "taken-over window $TWID: $(net_wm_state "$TWID")"

read -r cx cy cw ch < <(client_geometry "$TWID") || fail "xwininfo on window $TWID"
[ "$cw" -ge 741 ] && [ "$ch" -ge 605 ] || fail "maximised client area ${cw}x$ch is too small for this check"

wait_for 20 "red clock panel, black banner text and the 'Sair' button on screen" takeover_drawn "$cx" "$cy"
alarm=$(shot alarm)
log "red panel pixels $(panel_red "$alarm" "$cx" "$cy"), banner dark pixels $(banner_dark "$alarm" "$cx" "$cy")"

wait_tone01 30
# Once the pipe's start-up allowance is spent, the capture grows at the
# real rate: a tone that repeats every second fills at least two of four
# seconds even with a late pipe.
wait_for 30 "the capture to grow no faster than real time" capture_paced
grown=$(capture_growth 4)
[ "$grown" -ge $((2 * 96000)) ] || fail "only $grown bytes of sound in 4 s: the tone does not repeat every second"
frames=$(tone_frames "$CAPTURE")
log "capture: $(capture_bytes) bytes, $(tone01_cycles "$frames") cycles; frames ${frames:0:60}..."

click_sair "$TWID"
check_quiet
log "PASS"
