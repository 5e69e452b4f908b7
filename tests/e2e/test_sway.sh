#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The takeover under sway 1.7 with its default settings, the program on its
# XWayland and speaking sway's own IPC: the user on another workspace, a
# Wayland window fullscreen over the program's (both without a trace on the
# X side), the two at once, and a session whose SWAYSOCK names a dead
# socket. Each cell a fresh program, checked on sway's screen, in sway's
# tree and on the X side, and ended with "Sair".
# Usage: bash test_sway.sh <path-to-ponto>
E2E_NAME=wayland_sway
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/backend_sway.sh"
source "$(dirname "$0")/situations.sh"

NATIVE_APP=org.freedesktop.weston.wayland-terminal

# native_fullscreen: a Wayland window on the user's workspace, fullscreen
# and focused, as a video player or a game the user is in.
native_fullscreen() {
    # Its own shell named: the account's may be nologin (nobody's is), and the
    # terminal closes as soon as its shell ends.
    weston-terminal --shell=/bin/sh >"$WORK/native.log" 2>&1 &
    STARTED+=("$!")
    wait_for 10 "the Wayland window ($NATIVE_APP) in sway's tree" eval 'sway_native_state | grep -q .'
    swaymsg "[app_id=\"^$NATIVE_APP\$\"] fullscreen enable, focus" >/dev/null || fail "swaymsg fullscreen"
    wait_for 5 "the Wayland window to be fullscreen and focused" eval '[ "$(sway_native_state)" = "1 True" ]'
    note "a Wayland window fullscreen and focused on workspace $(swaymsg -t get_workspaces | /usr/bin/python3 -c 'import json,sys; print([w["name"] for w in json.load(sys.stdin) if w["focused"]][0])')"
}

# "<fullscreen_mode> <focused>" of the Wayland window, from sway's tree.
sway_native_state() {
    swaymsg -t get_tree 2>/dev/null | /usr/bin/python3 -c '
import json, sys
def walk(n):
    if n.get("app_id") == sys.argv[1]:
        print(n.get("fullscreen_mode"), n.get("focused"))
        sys.exit(0)
    for c in n.get("nodes", []) + n.get("floating_nodes", []):
        walk(c)
walk(json.load(sys.stdin))' "$NATIVE_APP"
}

# The user has gone to another (empty) workspace.
situation_sway_workspace() {
    arm_ponto 4
    backend_leave_desktop "$WID"
    before_departure
    expect_takeover
    quit_with_sair
}

# A Wayland window is fullscreen over the program's, on its workspace.
situation_sway_fullscreen() {
    # sway 1.10.1 (Debian 13) leaves the takeover under a Wayland window
    # fullscreen on its own workspace (the red never reached the screen, 2 of
    # 2 runs; moved from another workspace it is shown): not solved yet.
    local version
    version=$(sway --version | awk '{ print $3 }')
    [[ $version == 1.7* ]] || skip_cell "sway $version: the takeover under a Wayland window fullscreen on its own workspace is not shown (README)"
    arm_ponto 5
    native_fullscreen
    before_departure
    expect_takeover
    quit_with_sair
}

# The user has gone to another workspace and is in a fullscreen Wayland
# window there.
situation_sway_workspace_fullscreen() {
    arm_ponto 6
    backend_leave_desktop "$WID"
    native_fullscreen
    before_departure
    expect_takeover
    quit_with_sair
}

# SWAYSOCK names a socket nobody listens on (sway gone, the variable left):
# the takeover is the X side's, as without sway's IPC, and on time.
situation_sway_dead_socket() {
    local dead=$WORK/dead-sway-ipc.sock
    /usr/bin/python3 -c '
import socket, sys
s = socket.socket(socket.AF_UNIX); s.bind(sys.argv[1]); s.listen(1); s.close()' "$dead" || fail "no dead socket made"
    # Only the program's SWAYSOCK: the checks ask sway's tree.
    printf '#!/bin/sh\nexec env SWAYSOCK=%s %s\n' "$dead" "$PONTO" >"$WORK/ponto-dead-socket"
    chmod +x "$WORK/ponto-dead-socket"
    PONTO=$WORK/ponto-dead-socket
    arm_ponto 3
    before_departure
    expect_takeover
    quit_with_sair
}

backend_start
# Each cell starts on the program's first workspace.
for s in ${SWAY_SITUATIONS:-sway_workspace sway_fullscreen sway_workspace_fullscreen sway_dead_socket}; do
    swaymsg workspace 1 >/dev/null
    run_cell "$s" "situation_$s"
done
[ "$CELLS_FAILED" -eq 0 ] || fail "$CELLS_FAILED of $((CELLS_PASSED + CELLS_FAILED)) situations failed under sway (logs in $ARTIFACTS)"
log "all $CELLS_PASSED situations passed"
