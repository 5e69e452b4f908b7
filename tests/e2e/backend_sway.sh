# SPDX-License-Identifier: MIT
# The sway desktop (headless output), the program on its XWayland. Sourced
# after lib.sh; gives the backend_* functions backend_x11.sh lists. The
# user's pointer and keys go to XWayland; the screen is what grim takes of
# sway's output. Everything runs as nobody's uid inside the namespaces: sway
# will not run as root, and its XWayland admits clients of its own uid only;
# the uid must be one the system names, as the session bus will not start
# for one it does not (a fresh Debian 13 has no uid 1000).
# SWAY_EXTRA holds lines a script adds to sway's settings, as a user's own.
WL_COMPOSITOR=sway
source "$(dirname "${BASH_SOURCE[0]}")/wayland.sh"
WL_SOCKET=""
wl_enter "$(id -u nobody)" "$@"

backend_start() {
    # Workspaces need no settings: sway makes one when it is first visited.
    printf '%s\n' 'xwayland enable' 'output HEADLESS-1 resolution 1280x1024' \
        "output HEADLESS-1 bg #204060 solid_color" "${SWAY_EXTRA:-}" >"$WORK/sway.conf"
    wl_launch env WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman sway -c "$WORK/sway.conf"
    wl_ready
    wait_for 10 "sway's IPC socket" eval 'ls "$XDG_RUNTIME_DIR"/sway-ipc.*.sock'
    export SWAYSOCK
    SWAYSOCK=$(ls "$XDG_RUNTIME_DIR"/sway-ipc.*.sock | head -1)
}

backend_click() { x_click "$DISPLAY" "$@"; }
backend_move() { x_move "$DISPLAY" "$@"; }
backend_key() { x_key "$DISPLAY" "$@"; }
backend_type() { x_type "$DISPLAY" "$1"; }
backend_screenshot() { grim -o HEADLESS-1 "$1" 2>/dev/null || grim "$1"; }
backend_size_problem() { wl_size_problem "$1"; }

# sway keeps workspaces of its own and tells XWayland nothing of them:
# whether a window shows on a visible workspace comes from sway's tree.
backend_desktop_problem() {
    local where
    where=$(sway_workspace_of "$1")
    case $where in *" visible") return 0 ;; esac
    echo "on sway workspace $where"
}

# The user goes to another workspace with sway's own command; sway ignores
# EWMH's _NET_CURRENT_DESKTOP.
backend_leave_desktop() {
    swaymsg workspace 2 >/dev/null || fail "swaymsg workspace 2"
    wait_for 5 "ponto's workspace to be hidden" sway_hidden "$1"
    note "window on workspace $(sway_workspace_of "$1" | cut -d' ' -f1), user on 2"
}

sway_hidden() { sway_workspace_of "$1" | grep -q " hidden$"; }

# sway_workspace_of <wid>: prints "<workspace> visible" or "<workspace> hidden".
sway_workspace_of() {
    swaymsg -t get_tree 2>/dev/null | /usr/bin/python3 -c '
import json, sys
want = int(sys.argv[1], 0)
tree = json.load(sys.stdin)
def walk(n, ws):
    if n.get("type") == "workspace":
        ws = n
    if n.get("window") == want and ws is not None:
        print(ws["name"], "visible" if n.get("visible") else "hidden")
        sys.exit(0)
    for c in n.get("nodes", []) + n.get("floating_nodes", []):
        walk(c, ws)
walk(tree, None)
sys.exit(1)' "$1"
}
