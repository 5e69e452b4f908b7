#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The takeover under kwin_wayland, the program on its XWayland: each
# situation of situations.sh in a fresh program, checked on the screen KWin
# shows, on the X side (_NET_WM_STATE, _NET_ACTIVE_WINDOW, input focus) and
# by "Sair" ending the program with status 0.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/backend_kwin.sh"
source "$(dirname "$0")/situations.sh"

backend_start
for s in ${WL_SITUATIONS:-plain workspace fullscreen maximised minimised overlapping minimised_ringing shaded on_top}; do
    run_cell "$s" "situation_$s"
done
[ "$CELLS_FAILED" -eq 0 ] || fail "$CELLS_FAILED of $((CELLS_PASSED + CELLS_FAILED)) situations failed under kwin_wayland (logs in $ARTIFACTS)"
log "all $CELLS_PASSED situations passed"
