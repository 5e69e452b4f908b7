#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The caption bar: a title and a border, no window menu, no minimise or
# maximise (_MOTIF_WM_HINTS); the window may be closed, so Alt+F4 closes it
# on metacity, which refuses it to a window that may not be closed.
E2E_WM=metacity
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/backend_x11.sh"

backend_start
mkdir -p "$HOME/ponto"
printf '18:00\r\n' >"$HOME/ponto/arqtxt.doc"
start_ponto
wait_main_window 20
wait_active

# flags (functions 1, decorations 2), functions (resize 2, move 4, close 32;
# not all 1, minimise 8, maximise 16), decorations (border 2, resize
# handles 4, title 8; not all 1, menu 16, minimise 32, maximise 64).
hints=$(xprop -id "$WID" _MOTIF_WM_HINTS | sed -n 's/.*= *//p' | tr -d ' ')
log "_MOTIF_WM_HINTS $hints"
IFS=, read -r flags functions decorations _ <<<"$hints"
[ $((flags & 3)) -eq 3 ] || fail "_MOTIF_WM_HINTS does not state both functions and decorations: $hints"
[ $((functions & 0x3f)) -eq $((0x26)) ] || fail "functions $functions are not move, resize and close alone ($hints)"
[ $((decorations & 0x7f)) -eq $((0x0e)) ] || fail "decorations $decorations are not title and border alone ($hints)"

wait_for 10 "frame extents on the main window" frame_extents "$WID"
read -r _ _ ft _ < <(frame_extents "$WID") || fail "no frame extents on window $WID"
[ "$ft" -ge 16 ] || fail "the frame has no title bar (top extent $ft)"
log "caption bar: $(shot caption)"
backend_key alt+F4
expect_exit Alt+F4
check_quiet
log "PASS"
