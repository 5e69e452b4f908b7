#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The program takes no command line: started with Qt's own options
# (-reverse mirrors the layout, -style changes the look) it looks exactly as
# started without them.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/backend_x11.sh"

backend_start
mkdir -p "$HOME/ponto"
printf '18:00\r\n' >"$HOME/ponto/arqtxt.doc"

# The window but its clock, which moves: the tone selector and "Toque:" to
# the right of the panel, the label, the field and OK below it.
# looks <png> <x> <y>: the client area at (x, y).
looks() {
    echo "$(region_md5 "$1" $(($2 + 264)) "$3" 112 82) $(region_md5 "$1" "$2" $(($3 + 82)) 376 112)"
}

# run_with <label> [argument…]: starts the program with them and prints its look.
run_with() {
    local label=$1
    shift
    : >"$PONTO_ERR"
    "$PONTO" "$@" 2>"$PONTO_ERR" &
    PONTO_PID=$!
    track_pid "$PONTO_PID"
    log "ponto started, pid $PONTO_PID, arguments: $*" >&2
    wait_main_window 20
    wait_active
    local cx cy
    read -r cx cy _ _ < <(client_geometry "$WID") || fail "xwininfo on window $WID"
    sleep 0.5
    looks "$(shot "$label")" "$cx" "$cy"
    backend_key alt+F4
    expect_exit Alt+F4
}

plain=$(run_with plain)
with_options=$(run_with with-options -reverse -style fusion -geometry 200x100+0+0)
log "plain: $plain; with Qt's options: $with_options"
[ "$plain" = "$with_options" ] || fail "the window looks different when started with -reverse -style fusion -geometry"
log "PASS"
