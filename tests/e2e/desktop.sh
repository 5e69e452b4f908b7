#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The alarm's takeover on one X11 window manager, in every situation of
# situations.sh, on small screens and on two Xinerama heads: one ✔/✘ line
# per cell (— where the situation does not exist there), and a failure when
# any cell fails.
# Usage: bash desktop.sh <path-to-ponto> <window manager>
# [cell...] (all cells unless named). Screenshots and logs of each failed
# cell stay in ${TMPDIR:-/tmp}/ponto-e2e-<uid>/desktop_<wm>/<cell>/.
if [ $# -lt 2 ]; then
    echo "usage: bash $0 <path-to-ponto> <window manager> [cell...]" >&2
    exit 2
fi
E2E_WM=$2
E2E_NAME=desktop_$E2E_WM
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/backend_x11.sh"
source "$(dirname "$0")/situations.sh"
shift 2
ONLY=" $* "

wanted() { [ "$ONLY" = "  " ] || [[ $ONLY == *" $1 "* ]]; }

# frame_inside <wid> <screen width> <screen height>: prints the window's
# frame as WxH+X+Y, and succeeds when it lies wholly on the screen.
frame_inside() {
    local l r t b x y w h
    read -r l r t b < <(frame_extents "$1") && read -r x y w h < <(client_geometry "$1") || return 1
    local fx=$((x - l)) fy=$((y - t)) fw=$((w + l + r)) fh=$((h + t + b))
    echo "${fw}x$fh+$fx+$fy"
    [ "$fx" -ge 0 ] && [ "$fy" -ge 0 ] && [ $((fx + fw)) -le "$2" ] && [ $((fy + fh)) -le "$3" ]
}

# sair_drawn <client x> <client y> <x> <y> <w> <h>: the button is drawn in
# that rectangle (sair_rect's) of the window whose client area is at the
# given point: a dark caption on a face unlike the window's background.
sair_drawn() {
    local f=$ARTIFACTS/sair.png bg bx=$3 by=$4 bw=$5 bh=$6
    backend_screenshot "$f" || return 1
    bg=$(pixel_at "$f" $(($1 + $(px 10))) $(($2 + $(px 300))))
    [ "$(count_dark "$f" "$bx" "$by" "$bw" "$bh" 60)" -ge 10 ] &&
        [ "$(count_colour "$f" "$bx" "$by" "$bw" "$bh" "$bg")" -lt $((bw * bh / 2)) ]
}

# A screen of its own, of another size and perhaps scale, or two heads
# (WxH+WxH, see start_x): at start the whole frame is inside it (the first
# head); when ringing, the takeover reaches the user, covers that much, the
# whole "Sair" button is on it, and the window manager still runs.
# own_screen <size> <scale>
own_screen() {
    local size=$1 head=${1%+*}
    [ "$head" = "$size" ] || ! wm_lacks heads || skip_cell "two heads without RandR not handled by this window manager (wm_lacks)"
    export UI_SCALE=$2
    [ "$UI_SCALE" = 1 ] || export QT_SCALE_FACTOR=$UI_SCALE
    export XDG_RUNTIME_DIR=$WORK/run-$CELL
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    export HOME=$WORK/home-$CELL
    export XDG_CONFIG_HOME=$HOME/.config
    mkdir -p "$XDG_CONFIG_HOME"
    unset DBUS_SESSION_BUS_ADDRESS
    backend_start "$size"
    local sw=${head%x*} sh=${head#*x}
    COVER_SIZE=$head
    [ "$head" = "$size" ] || note "heads $(xdpyinfo -ext XINERAMA | sed -n 's/^ *head #[0-9]*: \([0-9x]*\) @ \([0-9]*\),\([0-9]*\)/\1+\2+\3/p' | paste -sd ' ')"
    arm_ponto 4
    wait_for 5 "frame extents on the main window" frame_extents "$WID"
    # The window manager may still be settling it: give it a moment.
    local i frame
    for i in $(seq 10); do
        frame=$(frame_inside "$WID" "$sw" "$sh") && break
        sleep 0.2
    done
    frame=$(frame_inside "$WID" "$sw" "$sh") || fail "at start the frame $frame is not inside the $head screen"
    local wa
    wa=$(xprop -root _NET_WORKAREA 2>/dev/null | sed -n 's/.*= *//p' | cut -d, -f1-4 | tr -d ' ')
    note "frame $frame, work area ${wa:-not set}"
    shot start >/dev/null
    expect_takeover
    local cx cy bx by bw bh
    read -r cx cy _ _ < <(client_geometry "$TWID") && read -r bx by bw bh < <(sair_rect "$TWID") ||
        fail "no geometry for window $TWID"
    [ "$bx" -ge 0 ] && [ "$by" -ge 0 ] && [ $((bx + bw)) -le "$sw" ] && [ $((by + bh)) -le "$sh" ] ||
        fail "'Sair' at ${bw}x$bh+$bx+$by is not wholly on the $head screen"
    wait_for 3 "'Sair' drawn at ${bw}x$bh+$bx+$by" sair_drawn "$cx" "$cy" "$bx" "$by" "$bw" "$bh"
    quit_with_sair
    proc_alive "$WM_PID" || fail "$E2E_WM ended while the alarm rang"
}

# The main window's client area begins right of RIGHT_EDGE.
on_right_monitor() {
    local x
    read -r x _ _ _ < <(client_geometry "$WID") && [ "$x" -ge "$RIGHT_EDGE" ]
}

# Two RandR monitors side by side, the window moved onto the right-hand one
# before the alarm, as a user who keeps it on the second display: the
# takeover covers that monitor and stays there, tick after tick, with the
# whole "Sair" button on it.
# right_monitor <left WxH>,<right WxH>
right_monitor() {
    ! wm_lacks monitors || skip_cell "the right-hand RandR monitor not taken or not tried here (wm_lacks monitors)"
    local left=${1%,*} right=${1#*,}
    local lw=${left%x*} rw=${right%x*} rh=${right#*x}
    export XDG_RUNTIME_DIR=$WORK/run-$CELL
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    unset DBUS_SESSION_BUS_ADDRESS
    backend_start "$1"
    note "monitors $(xrandr --listmonitors | awk 'NR > 1 { print $3 }' | paste -sd ' ')"
    COVER_SIZE=$right
    arm_ponto 5
    # Moved as a program moves its own window.
    RIGHT_EDGE=$lw
    xdotool windowmove "$WID" $((lw + 100)) 100
    wait_for 5 "the window on the right-hand monitor" on_right_monitor
    before_departure
    expect_takeover
    # The ticks after the first may still move it: looked at after two more.
    sleep 2.2
    until_ok "$(grace_ms)" "the takeover still on screen two ticks on"
    local x y w h bx by bw bh
    read -r x y w h < <(client_geometry "$TWID") && read -r bx by bw bh < <(sair_rect "$TWID") ||
        fail "no geometry for window $TWID"
    [ "$x" -ge "$lw" ] && [ $((x + w)) -le $((lw + rw)) ] && [ $((y + h)) -le "$rh" ] ||
        fail "two ticks on, the window is at ${w}x$h+$x+$y ($(net_wm_state "$TWID" | sed 's/.*= *//')), not on the ${right}+$lw+0 monitor"
    [ "$bx" -ge "$lw" ] && [ $((bx + bw)) -le $((lw + rw)) ] && [ $((by + bh)) -le "$rh" ] ||
        fail "'Sair' at ${bw}x$bh+$bx+$by is not wholly on the right-hand monitor"
    wait_for 3 "'Sair' drawn at ${bw}x$bh+$bx+$by" sair_drawn "$x" "$y" "$bx" "$by" "$bw" "$bh"
    note "two ticks on: ${w}x$h+$x+$y, $(net_wm_state "$TWID" | sed 's/.*= *//')"
    quit_with_sair
}

# mutter (and muffin and budgie-wm, built on it), compositing in software on
# Xvfb, shows a new window's contents (ours, xlogo's alike) about 2.6 s after
# mapping it, against 0.2 s for the others; a window it restores reaches the
# screen up to 1.7 s after its state says so.
if [ "$E2E_WM" = mutter ] || [ "$E2E_WM" = muffin ] || [ "$E2E_WM" = budgie-wm ]; then
    [ "$ARM_SLACK_S" != 0 ] || ARM_SLACK_S=3
    [ "$SCREEN_LAG_MS" != 0 ] || SCREEN_LAG_MS=2000
fi
# Enlightenment 0.25 draws a new window's contents late too: from the start
# to the click on OK took 3.7 s, and the plain cell's 3 s armed the alarm
# after the departure time.
if [ "$E2E_WM" = enlightenment ]; then
    [ "$ARM_SLACK_S" != 0 ] || ARM_SLACK_S=3
fi

backend_start
for s in $SITUATIONS; do
    wanted "$s" && run_cell "$s" "situation_$s"
done
for c in small_800x600:800x600:1 small_1024x768:1024x768:1 small_1280x1024_x1.5:1280x1024:1.5 \
    two_heads:1280x1024+1024x768:1; do
    IFS=: read -r label size scale <<<"$c"
    wanted "$label" && run_cell "$label" own_screen "$size" "$scale"
done
wanted right_monitor && run_cell right_monitor right_monitor 1280x1024,1024x768

log "$E2E_WM: $CELLS_PASSED cells passed, $CELLS_FAILED failed, $CELLS_SKIPPED not there"
printf '%s\n' "${CELL_LINES[@]}" >"$ARTIFACTS/summary.txt"
[ "$CELLS_FAILED" -eq 0 ] && [ "$CELLS_PASSED" -gt 0 ]
