#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The alarm's takeover on one X11 window manager, in every situation of
# situations.sh, on small screens, on two Xinerama heads and on a second X
# screen: one ✔/✘ line per cell (— where the situation does not exist
# there), and a failure when any cell fails.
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

# own_session: the cell's own runtime folder, home and settings, and no
# session bus yet: a cell on an X server of its own starts one there.
own_session() {
    export XDG_RUNTIME_DIR=$WORK/run-$CELL
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    export HOME=$WORK/home-$CELL
    export XDG_CONFIG_HOME=$HOME/.config
    mkdir -p "$XDG_CONFIG_HOME"
    unset DBUS_SESSION_BUS_ADDRESS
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
    own_session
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

# The window manager, held since it named itself, let go on once the
# program has made and mapped its window.
resume_wm_once_window_made() {
    wait_for 10 "a window of pid $PONTO_PID" eval '[ -n "$(xdotool search --pid "$PONTO_PID" 2>/dev/null)" ]'
    sleep 1
    kill -CONT "$WM_PID"
}

# The program started as the window manager starts, as a session starts
# both, on an X server of their own: the window manager has named itself on
# the root and does not manage windows yet (held there, as a busy start holds
# it: openbox 3.6 dropped a window mapped in its first 0.4 s for good). The
# window shows once the window manager manages the screen, and the alarm
# takes it over.
with_window_manager() {
    wm_lacks ewmh && skip_cell "no desktop protocol: nothing tells when it has named itself"
    ! wm_companion "$E2E_WM" >/dev/null || skip_cell "$E2E_WM needs its companion up before it starts"
    own_session
    start_x
    start_bus
    launch_wm "$E2E_WM"
    # Held as soon as it names itself: openbox starts managing some 20 ms later.
    local t0
    t0=$(now_ms)
    until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q '#'; do
        [ $(($(now_ms) - t0)) -lt 30000 ] || fail "$E2E_WM did not name itself on the root within 30 s"
    done
    kill -STOP "$WM_PID"
    arm_ponto 8 resume_wm_once_window_made
    expect_takeover
    quit_with_sair
    proc_alive "$WM_PID" || fail "$E2E_WM ended while the alarm rang"
}

# The window manager replaced by a fresh copy while the program waits for
# its alarm (`openbox --replace`, as an update or a settings change does),
# on an X server of their own: the window stays shown as it was, in its own
# state, and the alarm takes it over.
replaced_window_manager() {
    local cmd
    cmd=$(wm_command "$E2E_WM")
    [ "$E2E_WM" = openbox ] && cmd="$cmd --replace"
    [[ $cmd == *--replace* ]] || skip_cell "$E2E_WM is not started with --replace here"
    own_session
    backend_start
    arm_ponto 10
    local old=$WM_PID state
    $cmd >"$WORK/wm-$E2E_WM-2.log" 2>&1 &
    WM_PID=$!
    track_pid "$WM_PID"
    wait_for 15 "the first $E2E_WM to end" eval '! proc_alive "$old"'
    wait_for 15 "the window managed by the new $E2E_WM" eval '[ "$(wm_state "$WID")" = Normal ] && window_on_screen "$WID"'
    state=$(net_wm_state "$WID" | sed 's/.*= *//')
    case $state in *MAXIMIZED* | *FULLSCREEN* | *ABOVE*) fail "after the replacement, before the alarm: $state" ;; esac
    before_departure
    expect_takeover
    quit_with_sair
}

# screen_root <display>: the root window's id on that display's screen.
screen_root() { xwininfo -display "$1" -root 2>/dev/null | awk '/Window id:/ { print $4; exit }'; }

# window_root <wid>: the root of the X screen the window is on.
window_root() { xwininfo -id "$1" -tree 2>/dev/null | awk '/Root window id:/ { print $4; exit }'; }

# A display of two X screens (:N.0 1280x1024, :N.1 1024x768), the program
# started on the first, the user working on the second: the pointer there,
# another program's window there focused. When ringing, the takeover is on
# the second screen, covers it and has the focus; once there it stays the
# same window, not made anew at every tick; when the pointer goes back to the
# first screen, the takeover follows.
second_screen() {
    ! wm_lacks ewmh || skip_cell "no desktop protocol to tell the window manager on each screen"
    ! wm_lacks screens || skip_cell "a second X screen not handled by this window manager (wm_lacks)"
    own_session
    backend_start 1280x1024/1024x768
    start_wm_second_screen
    local first=$DISPLAY second=${DISPLAY%.*}.1
    if [ -n "$WM2_PID" ]; then note "a second $E2E_WM on the second screen"; else note "the same $E2E_WM on both screens"; fi
    arm_ponto 6
    [ "$(window_root "$WID")" = "$(screen_root "$first")" ] || fail "at start the window is not on the first screen"
    # The rest as seen from the second screen: its root's properties, its
    # window manager, its pixels, the user's pointer.
    export DISPLAY=$second
    start_other ponto-e2e-other xlogo -geometry 300x200+100+100
    backend_move 400 400
    COVER_SIZE=1024x768
    focus_other 50 50
    before_departure
    expect_takeover
    [ "$(window_root "$TWID")" = "$(screen_root "$second")" ] || fail "the takeover is not on the second screen"
    xprop -id "$TWID" _MOTIF_WM_HINTS | grep -q = || fail "the window made anew there has lost its caption's hints"
    local moved=$TWID
    hold_for 3 "the takeover's window $moved kept on the second screen" eval '[ "$(ponto_window)" = "$moved" ]'
    # The user goes back to the first screen: the takeover follows.
    export DISPLAY=$first
    COVER_SIZE=1280x1024
    backend_move 600 500
    until_ok "$(grace_ms)" "the takeover on the first screen after the pointer went there"
    [ "$(window_root "$TWID")" = "$(screen_root "$first")" ] || fail "the takeover did not follow to the first screen"
    note "followed the pointer back to the first screen"
    quit_with_sair
    # No request went to a window gone with the move (an X error is printed).
    check_quiet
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
    own_session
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
wanted with_window_manager && run_cell with_window_manager with_window_manager
wanted replaced && run_cell replaced replaced_window_manager
wanted second_screen && run_cell second_screen second_screen
wanted right_monitor && run_cell right_monitor right_monitor 1280x1024,1024x768

log "$E2E_WM: $CELLS_PASSED cells passed, $CELLS_FAILED failed, $CELLS_SKIPPED not there"
printf '%s\n' "${CELL_LINES[@]}" >"$ARTIFACTS/summary.txt"
[ "$CELLS_FAILED" -eq 0 ] && [ "$CELLS_PASSED" -gt 0 ]
