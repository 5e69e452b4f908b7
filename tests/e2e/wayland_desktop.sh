#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The takeover under one Wayland compositor (kwin or mutter: the desktops
# Debian installs by default), the program on its XWayland: each situation of
# situations.sh in a fresh program, checked on the screen the compositor
# shows, on the X side (_NET_WM_STATE, _NET_ACTIVE_WINDOW, input focus) and
# by "Sair" ending the program with status 0.
# Usage: bash wayland_desktop.sh <path-to-ponto> <kwin|mutter>
if [ $# -lt 2 ] || { [ "$2" != kwin ] && [ "$2" != mutter ]; }; then
    echo "usage: bash $0 <path-to-ponto> <kwin|mutter>" >&2
    exit 2
fi
E2E_NAME=wayland_$2
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/backend_$2.sh"
source "$(dirname "$0")/situations.sh"

backend_start
cells="plain workspace fullscreen maximised minimised overlapping minimised_ringing"
# Tried under KWin so far; mutter's are still to be run.
[ "$2" != kwin ] || cells="$cells shaded on_top"
for s in ${WL_SITUATIONS:-$cells}; do
    run_cell "$s" "situation_$s"
done
[ "$CELLS_FAILED" -eq 0 ] || fail "$CELLS_FAILED of $((CELLS_PASSED + CELLS_FAILED)) situations failed under $2 (logs in $ARTIFACTS)"
log "all $CELLS_PASSED situations passed"
