# SPDX-License-Identifier: MIT
# What the Wayland backends share: a compositor with XWayland for the desktop
# checks, with no real screen, the program on its XWayland. Sourced by the
# backend files (backend_kwin.sh, backend_sway.sh, backend_weston.sh,
# backend_mutter.sh), each of which sets WL_COMPOSITOR, starts its compositor
# through these functions and gives the backend_* functions of
# backend_x11.sh.
#
# The compositors number their XWayland displays from :0 up and put the
# sockets in /tmp/.X11-unix (and the abstract namespace) and their lock files
# in /tmp, so wl_enter re-runs the script in namespaces of its own: user,
# mount (a private /tmp, which goes with the script: nothing of it is left
# in the machine's), network (private abstract sockets) and pid (whatever the
# compositor started ends with the script). That needs no root: an ordinary
# user gets the same.

# wl_enter <uid> <the script's arguments...>: from here on the script runs
# inside the namespaces, as that user id (0 unless the compositor will not
# run as root), with XDG_SESSION_TYPE=wayland. Outside, it re-runs the
# script there and never returns; the run inside carries on.
wl_enter() {
    local uid=$1
    shift
    E2E_WM=${E2E_WM_LABEL:-$WL_COMPOSITOR}
    export XDG_SESSION_TYPE=wayland
    [ -z "${E2E_WL_INSIDE:-}" ] || return 0
    leave_for_namespaces "$uid"
    # What of the machine's /tmp the run inside writes to, bound into its
    # private one: the folder TMPDIR names under /tmp, or with TMPDIR at /tmp
    # the folder of the artifacts, which the run then cannot remove (a mount
    # point): it is removed here after the run, when it is left empty.
    local tmp keep="" removable=""
    tmp=$(readlink -f "${TMPDIR:-/tmp}")
    case $tmp in
    /tmp) keep=ponto-e2e-$E2E_OWNER removable=1 ;;
    /tmp/*) keep=${tmp#/tmp/} ;;
    esac
    # The checkout and the program, where they lie under /tmp (a clone
    # there, say), are bound in too: the run inside reads them.
    local used="" path
    for path in "$(cd "$(dirname "$(readlink -f "$0")")/../.." && pwd)" "$(dirname "$PONTO")"; do
        case $path in
        /tmp/*) used="$used${used:+:}${path#/tmp/}" ;;
        esac
    done
    # Caps are kept only for the mounts; the tests run without them. The
    # machine's /tmp stays reachable under the private one through fd 3.
    exec unshare --user --map-user="$uid" --map-group="$uid" --keep-caps \
        --mount --net --pid --fork --mount-proc --kill-child=KILL \
        env E2E_WL_INSIDE=1 WL_TMP_KEEP="$keep" WL_TMP_REMOVABLE="$removable" WL_TMP_USED="$used" bash -c '
            exec 3</tmp && mount -t tmpfs -o mode=1777 wl-tmp /tmp || exit 2
            mkdir -m 1777 /tmp/.X11-unix || exit 2
            IFS=: read -ra used <<<"$WL_TMP_USED"
            for dir in "${used[@]}"; do
                [ -d "/tmp/$dir" ] && [ -n "$(ls -A "/tmp/$dir")" ] && continue # inside one bound already
                mkdir -p "/tmp/$dir" &&
                    mount --no-canonicalize --bind "/proc/self/fd/3/$dir" "/tmp/$dir" || exit 2
            done
            if [ -n "$WL_TMP_KEEP" ]; then
                mkdir -p "/tmp/$WL_TMP_KEEP" &&
                    mount --no-canonicalize --bind "/proc/self/fd/3/$WL_TMP_KEEP" "/tmp/$WL_TMP_KEEP" || exit 2
            fi
            setpriv --inh-caps=-all --ambient-caps=-all bash "$@" 3<&-
            status=$?
            if [ -n "$WL_TMP_REMOVABLE" ]; then
                umount "/tmp/$WL_TMP_KEEP" && rmdir "/proc/self/fd/3/$WL_TMP_KEEP" 2>/dev/null
            fi
            exit $status' wl-setup "$(readlink -f "$0")" "$@"
}

# The compositor's Wayland socket, in XDG_RUNTIME_DIR; empty for a
# compositor that names its own (sway: wayland-1 and up).
WL_SOCKET=wl-e2e
# The X display a nested compositor (weston, mutter) runs in and takes its
# seat from; empty for the others.
WL_HOST_X=""

# wl_host_x: an Xvfb for a nested compositor to show its output in, with a
# margin right and below the output for the pointer to enter it from (the X
# backend takes pointer motion only after that). Sets WL_HOST_X.
wl_host_x() {
    start_x 1300x1044
    WL_HOST_X=$DISPLAY
    unset DISPLAY
}

# The X display the compositor's XWayland listens on: the only socket in the
# private /tmp/.X11-unix but the host's.
wl_x_socket() {
    local s
    for s in /tmp/.X11-unix/X*; do
        [ -S "$s" ] && [ ":${s##*/X}" != "$WL_HOST_X" ] && { echo ":${s##*/X}"; return 0; }
    done
    return 1
}

# The name of the compositor's Wayland socket once it is there.
wl_socket_name() {
    local s
    if [ -n "$WL_SOCKET" ]; then
        [ -S "$XDG_RUNTIME_DIR/$WL_SOCKET" ] && echo "$WL_SOCKET"
        return
    fi
    for s in "$XDG_RUNTIME_DIR"/wayland-*; do
        case $s in *.lock) continue ;; esac
        [ -S "$s" ] && { echo "${s##*/}"; return 0; }
    done
    return 1
}

# wl_launch <command...>: the compositor, with a session bus, its Wayland
# socket up and exported as WAYLAND_DISPLAY, and DISPLAY set to its
# XWayland's.
wl_launch() {
    start_bus
    "$@" >"$WORK/wm-$WL_COMPOSITOR.log" 2>&1 &
    WM_PID=$!
    track_pid "$WM_PID"
    wait_for 30 "$WL_COMPOSITOR's Wayland socket ${WL_SOCKET:-wayland-N} in $XDG_RUNTIME_DIR" wl_socket_name
    export WAYLAND_DISPLAY
    WAYLAND_DISPLAY=$(wl_socket_name)
    wait_for 30 "$WL_COMPOSITOR's XWayland socket in /tmp/.X11-unix" wl_x_socket
    export DISPLAY
    DISPLAY=$(wl_x_socket)
}

# wl_ready: XWayland answers (weston and mutter start it at the first X
# client: this one) and its X window manager has announced itself; the
# pointer has entered a nested compositor's output.
wl_ready() {
    wait_for 30 "XWayland on $DISPLAY to answer" x_answers "$DISPLAY"
    wait_for 30 "$WL_COMPOSITOR's X window manager on $DISPLAY (_NET_SUPPORTING_WM_CHECK)" wl_xwm_ready
    if [ -n "$WL_HOST_X" ]; then
        DISPLAY=$WL_HOST_X xdotool mousemove 1290 1034 sleep 0.2 mousemove 640 512
    fi
    log "$WL_COMPOSITOR up: WAYLAND_DISPLAY=$WAYLAND_DISPLAY DISPLAY=$DISPLAY, X window manager \"$(wl_xwm_name)\", $(xprop -root _NET_NUMBER_OF_DESKTOPS 2>/dev/null | sed -n 's/.*= *//p' | grep . || echo no) desktops"
}

wl_xwm_name() {
    local check
    check=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | sed -n 's/.*# *//p')
    [ -n "$check" ] && xprop -id "$check" _NET_WM_NAME 2>/dev/null | sed -n 's/^[^=]*= "\(.*\)"$/\1/p'
}

# weston's and sway's X window managers offer no desktops
# (_NET_NUMBER_OF_DESKTOPS), which xserver.sh's ewmh_ready waits for: the
# check window pointing to itself is enough here.
wl_xwm_ready() {
    local check self
    check=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | sed -n 's/.*# *//p')
    [ -n "$check" ] || return 1
    self=$(xprop -id "$check" _NET_SUPPORTING_WM_CHECK 2>/dev/null | sed -n 's/.*# *//p')
    [ "$self" = "$check" ]
}

# wl_desktop_problem <wid>: as ewmh_desktop_problem, for an X window manager
# that may offer no desktops (weston's: there is one) or may not say which
# is current (mutter sets _NET_CURRENT_DESKTOP only at the first switch:
# until then the first desktop is the current one).
wl_desktop_problem() {
    xprop -root _NET_NUMBER_OF_DESKTOPS 2>/dev/null | grep -q '=' || return 0
    if ! xprop -root _NET_CURRENT_DESKTOP 2>/dev/null | grep -q '='; then
        case $(window_desktop "$1") in 0 | 4294967295) return 0 ;; esac
        echo "_NET_WM_DESKTOP $(window_desktop "$1") but _NET_CURRENT_DESKTOP $(current_desktop)"
        return 0
    fi
    ewmh_desktop_problem "$1"
}

# wl_size_problem <wid>: the X side may say maximised while the compositor
# shows the window at its own size (sway keeps a floating or tiled window as
# it is, yet writes the states the client asked for): the window must also
# fill most of the screen.
wl_size_problem() {
    local x y w h rw rh
    read -r x y w h < <(client_geometry "$1") || return 0
    read -r rw rh < <(xwininfo -root | awk -F: '/^ *Width/ {w=$2+0} /^ *Height/ {h=$2+0} END {print w, h}')
    [ $((w * h * 10)) -lt $((rw * rh * 8)) ] || return 0
    echo "the window shows at ${w}x$h+$x+$y on a ${rw}x$rh screen, not filling it"
}
