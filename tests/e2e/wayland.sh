# SPDX-License-Identifier: MIT
# A Wayland compositor with XWayland for the desktop checks, with no real
# screen: KWin 5 (virtual) and sway (headless) on their own, weston, mutter
# and KWin 6 in a window of an Xvfb of their own. Sourced after lib.sh by a
# script that has set WL_COMPOSITOR to kwin, sway, weston or mutter;
# start_wayland then starts it and leaves DISPLAY and WAYLAND_DISPLAY set
# for the program and the X tools, and a `screenshot <file>` of what the
# compositor shows.
#
# The compositors number their XWayland displays from :0 up and put the
# sockets in /tmp/.X11-unix (and the abstract namespace), so the script
# re-runs itself in namespaces of its own: user, mount (a private
# /tmp/.X11-unix), network (private abstract sockets) and pid (whatever the
# compositor started ends with the script). That needs no root: an ordinary
# user gets the same. Under sway everything runs as uid 1000 inside the
# namespace: sway will not run as root, and its XWayland admits clients of
# its own uid only.

WL_COMPOSITOR=${WL_COMPOSITOR:-kwin}
E2E_WM=${E2E_WM_LABEL:-$WL_COMPOSITOR}

if [ -z "${E2E_WL_INSIDE:-}" ]; then
    command -v unshare >/dev/null || fail "unshare (util-linux) not found"
    wl_uid=0 wl_gid=0
    [ "$WL_COMPOSITOR" != sway ] || wl_uid=1000 wl_gid=1000
    # Some containers forbid user namespaces (seccomp, AppArmor): there the
    # check cannot run at all, which is a skip (77), not a failure.
    if ! unshare --user --map-user="$wl_uid" --map-group="$wl_gid" --mount --net --pid --fork true 2>"$WORK/unshare.err"; then
        echo "SKIP [$E2E_NAME]: no user, mount, network and pid namespaces here: $(head -c 200 "$WORK/unshare.err")" >&2
        exit 77
    fi
    # The run inside makes its own work directory; this one goes now, as
    # exec skips the exit trap.
    rm -rf "$WORK"
    trap - EXIT
    # Caps are kept only for the mount; the tests run without them.
    exec unshare --user --map-user="$wl_uid" --map-group="$wl_gid" --keep-caps \
        --mount --net --pid --fork --mount-proc --kill-child=KILL \
        env E2E_WL_INSIDE=1 bash -c '
            mkdir -p /tmp/.X11-unix 2>/dev/null
            mount -t tmpfs -o mode=1777 wl-x11 /tmp/.X11-unix || exit 2
            exec setpriv --inh-caps=-all --ambient-caps=-all bash "$@"' wl-setup "$(readlink -f "$0")" "$@"
fi

WL_SOCKET=wl-e2e
export XDG_SESSION_TYPE=wayland

# The X display the compositor's XWayland listens on: the only socket in the
# private /tmp/.X11-unix.
wl_x_socket() {
    local s
    for s in /tmp/.X11-unix/X*; do
        [ -S "$s" ] && [ ":${s##*/X}" != "${WL_HOST_X:-}" ] && { echo ":${s##*/X}"; return 0; }
    done
    return 1
}

wl_compositor_command() {
    case $1 in
    kwin)
        # The packaged binary carries a file capability that a user
        # namespace cannot honour; a plain copy runs.
        cp /usr/bin/kwin_wayland "$WORK/kwin_wayland" || return 1
        printf '[Desktops]\nNumber=4\nRows=1\n' >"$XDG_CONFIG_HOME/kwinrc"
        local output=(--virtual)
        [ -z "$WL_HOST_X" ] || output=(--x11-display "$WL_HOST_X")
        echo env DISPLAY="$WL_HOST_X" LIBGL_ALWAYS_SOFTWARE=1 KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1 QT_QPA_PLATFORM= \
            "$WORK/kwin_wayland" "${output[@]}" --xwayland --width 1280 --height 1024 --socket "$WL_SOCKET" \
            --no-lockscreen --no-global-shortcuts --no-kactivities
        ;;
    sway)
        wl_sway_config >"$WORK/sway.conf"
        echo env WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman sway -c "$WORK/sway.conf"
        ;;
    weston)
        # In an X window of WL_HOST_X: the headless backend has no seat (no
        # focus, and XWayland crashed at the first pointer motion); the X
        # one takes the Xvfb's pointer and keyboard as its seat.
        echo env DISPLAY="$WL_HOST_X" weston --backend=x11-backend.so --xwayland \
            --width=1280 --height=1024 --socket="$WL_SOCKET" --use-pixman --idle-time=0
        ;;
    mutter)
        # Nested in WL_HOST_X for the same reasons: a seat, and a screen
        # one can photograph (headless, nothing reads its frames).
        echo env DISPLAY="$WL_HOST_X" LIBGL_ALWAYS_SOFTWARE=1 mutter --nested --wayland \
            --wayland-display="$WL_SOCKET" --sm-disable
        ;;
    *) return 1 ;;
    esac
}

# sway's settings (workspaces need none: sway makes one when it is first
# visited). SWAY_EXTRA holds lines a script adds, as a user's own.
wl_sway_config() {
    printf '%s\n' 'xwayland enable' 'output HEADLESS-1 resolution 1280x1024' \
        "output HEADLESS-1 bg #204060 solid_color" "${SWAY_EXTRA:-}"
}

# KWin 6 composites with OpenGL only on a DRM render node, which a machine
# without a graphics card lacks; in software (QPainter) it offers no
# screenshot interface. It then runs nested in an Xvfb like weston and
# mutter, and the screenshot is that Xvfb's screen. KWin 5 has its screenshot
# interface on the virtual output.
wl_kwin_nested() {
    local v
    v=$(kwin_wayland --version 2>/dev/null | sed -n 's/^kwin[^0-9]*\([0-9]*\)\..*/\1/p')
    [ "${v:-6}" -ge 6 ]
}

# start_wayland: the compositor, its Wayland socket, its XWayland answering
# and its X window manager announced on the root window.
start_wayland() {
    local nested=$WL_COMPOSITOR cmd
    WL_HOST_X=""
    [ "$WL_COMPOSITOR" != kwin ] || wl_kwin_nested || nested=""
    case $nested in
    weston | mutter | kwin)
        # A margin right and below the output, for the pointer to enter
        # it from: the X backend takes pointer motion only after that.
        start_x 1300x1044
        WL_HOST_X=$DISPLAY
        unset DISPLAY
        ;;
    esac
    start_bus
    cmd=$(wl_compositor_command "$WL_COMPOSITOR") || fail "unknown compositor '$WL_COMPOSITOR'"
    $cmd >"$WORK/wm-$WL_COMPOSITOR.log" 2>&1 &
    WM_PID=$!
    STARTED+=("$WM_PID")
    wait_for 30 "$WL_COMPOSITOR's Wayland socket $XDG_RUNTIME_DIR/$WL_SOCKET" wl_socket_up
    export WAYLAND_DISPLAY=$WL_SOCKET
    wait_for 30 "$WL_COMPOSITOR's XWayland socket in /tmp/.X11-unix" wl_x_socket
    export DISPLAY
    DISPLAY=$(wl_x_socket)
    if [ "$WL_COMPOSITOR" = mutter ]; then
        # mutter's XWayland checks an authority file of its own.
        local a
        a=$(ls "$XDG_RUNTIME_DIR"/.mutter-Xwaylandauth.* 2>/dev/null | head -1)
        [ -n "$a" ] && export XAUTHORITY=$a
    fi
    # weston and mutter start XWayland at the first X client: this one.
    wait_for 30 "XWayland on $DISPLAY to answer" x_answers "$DISPLAY"
    if [ "$WL_COMPOSITOR" = sway ]; then
        wait_for 10 "sway's IPC socket" eval 'ls "$XDG_RUNTIME_DIR"/sway-ipc.*.sock'
        export SWAYSOCK
        SWAYSOCK=$(ls "$XDG_RUNTIME_DIR"/sway-ipc.*.sock | head -1)
    fi
    wait_for 30 "$WL_COMPOSITOR's X window manager on $DISPLAY (_NET_SUPPORTING_WM_CHECK)" wl_xwm_ready
    if [ -n "$WL_HOST_X" ]; then
        DISPLAY=$WL_HOST_X command xdotool mousemove 1290 1034 sleep 0.2 mousemove 640 512
    fi
    wl_adapt_situations
    log "$WL_COMPOSITOR up: WAYLAND_DISPLAY=$WAYLAND_DISPLAY DISPLAY=$DISPLAY, X window manager \"$(wl_xwm_name)\", $(xprop -root _NET_NUMBER_OF_DESKTOPS 2>/dev/null | sed -n 's/.*= *//p' | grep . || echo no) desktops"
}

wl_socket_up() {
    [ -S "$XDG_RUNTIME_DIR/$WL_SOCKET" ] || { [ "$WL_COMPOSITOR" = sway ] && wl_sway_socket; }
}

# sway names its socket itself (wayland-1 and up).
wl_sway_socket() {
    local s
    for s in "$XDG_RUNTIME_DIR"/wayland-*; do
        case $s in *.lock) continue ;; esac
        [ -S "$s" ] || continue
        WL_SOCKET=${s##*/}
        return 0
    done
    return 1
}

wl_xwm_name() {
    local check
    check=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | sed -n 's/.*# *//p')
    [ -n "$check" ] && xprop -id "$check" _NET_WM_NAME 2>/dev/null | sed -n 's/^[^=]*= "\(.*\)"$/\1/p'
}

# weston's and sway's X window managers offer no desktops
# (_NET_NUMBER_OF_DESKTOPS), which lib.sh's ewmh_ready waits for: the check
# window pointing to itself is enough here.
wl_xwm_ready() {
    local check self
    check=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | sed -n 's/.*# *//p')
    [ -n "$check" ] || return 1
    self=$(xprop -id "$check" _NET_SUPPORTING_WM_CHECK 2>/dev/null | sed -n 's/.*# *//p')
    [ "$self" = "$check" ]
}

# What the compositor shows, as a PNG.
screenshot() {
    if [ -n "$WL_HOST_X" ]; then
        /usr/bin/import -display "$WL_HOST_X" -window root "$1"
        return
    fi
    case $WL_COMPOSITOR in
    kwin) wl_kwin_shot "$1" ;;
    sway) grim -o HEADLESS-1 "$1" 2>/dev/null || grim "$1" ;;
    *) return 1 ;;
    esac
}

# KWin writes the workspace's pixels into a pipe it gets over D-Bus and
# answers with their layout.
wl_kwin_shot() {
    /usr/bin/python3 - "$1.raw" >"$1.geom" <<'EOF' || return 1
import os, sys, dbus
bus = dbus.SessionBus()
obj = bus.get_object("org.kde.KWin", "/org/kde/KWin/ScreenShot2")
r, w = os.pipe()
res = obj.CaptureWorkspace({"native-resolution": True}, dbus.types.UnixFd(w),
                           dbus_interface="org.kde.KWin.ScreenShot2", timeout=10)
os.close(w)
with open(sys.argv[1], "wb") as f:
    while True:
        b = os.read(r, 1 << 20)
        if not b:
            break
        f.write(b)
print(int(res["width"]), int(res["height"]), int(res["stride"]), int(res["format"]))
EOF
    local w h stride fmt
    read -r w h stride fmt <"$1.geom"
    rm -f "$1.geom"
    # QImage formats 4, 5 and 6 are 32-bit ARGB words: B, G, R, A in memory.
    case $fmt in 4 | 5 | 6) ;; *) rm -f "$1.raw"; return 1 ;; esac
    /usr/bin/convert -size "$((stride / 4))x$h" -depth 8 "bgra:$1.raw" -crop "${w}x$h+0+0" +repage \
        -alpha off "$1"
    local rc=$?
    rm -f "$1.raw"
    return $rc
}

# ---- what differs from an X11 window manager ----------------------------

# The compositors nested in WL_HOST_X (weston, mutter, KWin 6) take their
# input from it, their seat: the user's pointer and keys go there, and the
# compositor hands them on to XWayland.
# Pointer motion, clicks and keys are sent to that display, at the point of
# the screen where the X window shows (their output fills it from 0,0);
# everything else stays with XWayland.
xdotool() {
    if [ -z "${WL_HOST_X:-}" ]; then
        command xdotool "$@"
        return
    fi
    case ${1:-} in
    mousemove)
        shift
        local x y
        if [ "$1" = --window ]; then
            client_origin_of "$2" || return 1
            x=$((WL_OX + $3)) y=$((WL_OY + $4))
            shift 4
        else
            x=$1 y=$2
            shift 2
        fi
        DISPLAY=$WL_HOST_X command xdotool mousemove "$x" "$y" "$@"
        ;;
    click | key | keydown | keyup | type) DISPLAY=$WL_HOST_X command xdotool "$@" ;;
    *) command xdotool "$@" ;;
    esac
}

# Sets WL_OX WL_OY, the window's origin on the root window.
client_origin_of() {
    local info
    info=$(xwininfo -id "$1" 2>/dev/null) || return 1
    WL_OX=$(awk -F: '/Absolute upper-left X/ {print $2+0}' <<<"$info")
    WL_OY=$(awk -F: '/Absolute upper-left Y/ {print $2+0}' <<<"$info")
    [ -n "$WL_OX" ] && [ -n "$WL_OY" ]
}

# sway keeps workspaces of its own and tells XWayland nothing of them:
# whether a window shows on a visible workspace comes from sway's tree.
# Prints "<workspace> visible" or "<workspace> hidden".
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

# On a desktop the user looks at: without EWMH desktops (weston) there is
# one; sway's visible workspace.
eval "wl_x11_$(declare -f on_current_desktop)"
on_current_desktop() {
    if [ "$WL_COMPOSITOR" = sway ]; then
        case $(sway_workspace_of "$1") in *" visible") return 0 ;; *) return 1 ;; esac
    fi
    if ! xprop -root _NET_NUMBER_OF_DESKTOPS 2>/dev/null | grep -q '='; then
        return 0
    fi
    # mutter sets _NET_CURRENT_DESKTOP only at the first switch: until then
    # the first desktop is the current one.
    if ! xprop -root _NET_CURRENT_DESKTOP 2>/dev/null | grep -q '='; then
        case $(window_desktop "$1") in 0 | 4294967295) return 0 ;; *) return 1 ;; esac
    fi
    wl_x11_on_current_desktop "$1"
}

# What situations.sh does differently here; it is sourced after this file,
# so start_wayland puts these in place.
wl_adapt_situations() {
    # The X side may say maximised while the compositor shows the window at
    # its own size (sway keeps a floating or tiled window as it is, yet
    # writes the states the client asked for): the window must also fill
    # most of the screen.
    eval "wl_state_$(declare -f takeover_ok)"
    takeover_ok() {
        local ok=0
        wl_state_takeover_ok "$@" || ok=1
        if [ "$WL_COMPOSITOR" = sway ] && [ -n "${TWID:-}" ]; then
            # situations.sh words it in EWMH desktops, which sway has none of.
            WHY=${WHY//"_NET_WM_DESKTOP  but _NET_CURRENT_DESKTOP "/"on sway workspace $(sway_workspace_of "$TWID")"}
        fi
        if [ -n "${TWID:-}" ] && client_geometry "$TWID"; then
            local rw rh
            read -r rw rh < <(xwininfo -root | awk -F: '/^ *Width/ {w=$2+0} /^ *Height/ {h=$2+0} END {print w, h}')
            if [ $((CW * CH * 10)) -lt $((rw * rh * 8)) ]; then
                WHY="${WHY:+$WHY; }the window shows at ${CW}x$CH+$CX+$CY on a ${rw}x$rh screen, not filling it"
                ok=1
            fi
        fi
        return $ok
    }
    [ "$WL_COMPOSITOR" = sway ] || return 0
    # The user goes to another workspace with sway's own command; sway
    # ignores EWMH's _NET_CURRENT_DESKTOP.
    situation_workspace() {
        arm_ponto 4
        swaymsg workspace 2 >/dev/null || fail "swaymsg workspace 2"
        wait_for 5 "ponto's workspace to be hidden" eval 'sway_workspace_of "$WID" | grep -q " hidden$"'
        note "window on workspace $(sway_workspace_of "$WID" | cut -d' ' -f1), user on 2"
        before_departure
        expect_takeover
        quit_with_sair
    }
}

# The X window manager supports a state only if it lists it in
# _NET_SUPPORTED.
xwm_supports() { xprop -root _NET_SUPPORTED 2>/dev/null | grep -q "_NET_WM_STATE_$1\b"; }


