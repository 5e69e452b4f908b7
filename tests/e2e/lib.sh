# SPDX-License-Identifier: MIT
# Shared helpers for the desktop end-to-end checks: each script sources this
# with the path of the ponto binary as $1, then one backend file
# (backend_x11.sh, or backend_<compositor>.sh for a Wayland compositor), which
# starts the desktop and gives the backend_* functions: how the user's clicks
# and keys reach the screen, how it is photographed, and the few checks that
# differ from one desktop to another. The script gets its own HOME and sound
# capture, and everything it started is stopped on exit. Needs bash,
# coreutils, awk, Xvfb, a window manager (openbox unless E2E_WM names
# another, see start_wm), dbus, xdotool, wmctrl, x11-utils, imagemagick,
# libfaketime and pv.
#
# Helpers that find something out print it (read -r x y w h < <(client_geometry
# "$wid")). The steps that wait and fail the test keep its state in a few
# variables: PONTO_PID, WID (the main window), PONTO_STATUS; situations.sh
# adds TWID, OTHER, DEPART_MS and SAVED_SUM.

set -u

if [ $# -lt 1 ] || [ ! -x "$1" ]; then
    echo "usage: bash $0 <path-to-ponto>" >&2
    exit 2
fi
PONTO=$(readlink -f "$1")

if [ -z "${E2E_NAME:-}" ]; then
    E2E_NAME=$(basename "$0" .sh)
    E2E_NAME=${E2E_NAME#test_}
fi
E2E_WM=${E2E_WM:-openbox}
# Screenshots and logs go here; they stay after a failed run, for a look at
# it, and go with a passed one. One folder per user: a run as root must not
# leave folders another user cannot write. The user is taken once, before a
# script re-runs itself in a user namespace where it has another id.
export E2E_OWNER=${E2E_OWNER:-$(id -u)}
ARTIFACTS=${TMPDIR:-/tmp}/ponto-e2e-$E2E_OWNER/$E2E_NAME
rm -rf "$ARTIFACTS"
# A test passing alongside may remove the empty user folder in between.
mkdir -p "$ARTIFACTS" 2>/dev/null || mkdir -p "$ARTIFACTS"
WORK=$(mktemp -d "${TMPDIR:-/tmp}/ponto-e2e-$E2E_NAME.XXXXXX")

export LC_ALL=C.UTF-8
unset QT_QPA_PLATFORM WAYLAND_DISPLAY XDG_SESSION_TYPE LD_PRELOAD FAKETIME DBUS_SESSION_BUS_ADDRESS
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION SESSION_MANAGER QT_SCALE_FACTOR
# Without it GTK window managers look for an accessibility bus and wait.
export NO_AT_BRIDGE=1
export HOME=$WORK/home
export XDG_CONFIG_HOME=$HOME/.config
# Mesa's shader cache (the compositing window managers') goes here; without
# it, into the home the password database names, not HOME.
export XDG_CACHE_HOME=$HOME/.cache
export XDG_RUNTIME_DIR=$WORK/run
mkdir -p "$HOME" "$XDG_CONFIG_HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"

# The default device goes to a file. pv paces the pipe at 48 kHz, 16 bits,
# mono so a drained tone takes its real time; it runs without the fake clock
# the program may have (a sped-up pv would not pace at all).
CAPTURE=$WORK/capture.raw
export ALSA_CONFIG_PATH=$WORK/asound.conf
: >"$CAPTURE"
source "$(dirname "${BASH_SOURCE[0]}")/capture_config.sh"
write_capture_config "$ALSA_CONFIG_PATH" "env -u LD_PRELOAD -u FAKETIME pv -qL 96000 >>$CAPTURE"

STARTED=()      # pids to stop on exit, in start order
PONTO_PID=""
PONTO_ERR=$WORK/ponto.stderr

log() { printf '[%s %s] %s\n' "$(date +%T.%3N)" "$E2E_NAME" "$*"; }

now_ms() { echo $(($(date +%s%N) / 1000000)); }

track_pid() { STARTED+=("$1"); }
untrack_pid() { forget_pid "$1"; }
source "$(dirname "${BASH_SOURCE[0]}")/xserver.sh"

# stop_started [first-index]: ends what was started from that index on,
# newest first, and forgets it.
stop_started() {
    local from=${1:-0} i pid
    for ((i = ${#STARTED[@]} - 1; i >= from; i--)); do
        kill "${STARTED[i]}" 2>/dev/null
    done
    for ((i = from; i < ${#STARTED[@]}; i++)); do
        pid=${STARTED[i]}
        for _ in $(seq 50); do
            proc_alive "$pid" || break
            sleep 0.1
        done
        kill -9 "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    STARTED=("${STARTED[@]:0:from}")
}

cleanup() {
    local status=$?
    stop_started 0
    # pv, started by ALSA inside the program, ends with the program's pipe.
    rm -rf "$WORK"
    # Passed or skipped (77): nothing to look at.
    if [ "$status" -eq 0 ] || [ "$status" -eq 77 ]; then
        rm -rf "$ARTIFACTS"
        rmdir "${ARTIFACTS%/*}" 2>/dev/null
    fi
    return "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# note <text>: said on a cell's ✔/✘ line (situations.sh).
note() { log "NOTE: $*"; }

# ---- input and pictures on one X display ---------------------------------
# The backends send the user's pointer and keys to the display they come
# from: the X server itself, or the one a nested compositor takes its seat
# from.

# x_screen_args <display>: "--screen S" where the display names an X screen
# (:N.S): xdotool otherwise moves the pointer on the first.
x_screen_args() {
    local d=${1#*:}
    [[ $d != *.* ]] || echo "--screen ${d#*.}"
}

# x_click <display> <x> <y> [pause]: the pointer to a point of the root
# window, a pause (0.1 s unless told), a click of the first button.
x_click() { DISPLAY=$1 xdotool mousemove $(x_screen_args "$1") "$2" "$3" sleep "${4:-0.1}" click 1; }

x_move() { DISPLAY=$1 xdotool mousemove $(x_screen_args "$1") "$2" "$3"; }

# x_key <display> <key>...: each key pressed and released, 25 ms apart.
x_key() {
    local display=$1
    shift
    DISPLAY=$display xdotool key --delay 25 "$@"
}

# x_type <display> <text>: typed 60 ms a character.
x_type() { DISPLAY=$1 xdotool type --delay 60 "$2"; }

# x_shot <display> <file>: the whole screen as a PNG.
x_shot() { /usr/bin/import -display "$1" -window root "$2"; }

fail() {
    local shot=$ARTIFACTS/failure.png
    echo "FAIL [$E2E_NAME]: $*" >&2
    if [ -n "${DISPLAY:-}" ] && backend_screenshot "$shot" 2>/dev/null; then
        echo "  screenshot: $shot" >&2
    fi
    if [ -n "${DISPLAY:-}" ]; then
        echo "  X clients on $DISPLAY: $(xlsclients -l 2>/dev/null | tr -s ' \n' ' ' | head -c 1500)" >&2
        local p
        for p in "${STARTED[@]}"; do
            echo "  pid $p $(tr '\0' ' ' <"/proc/$p/cmdline" 2>/dev/null | head -c 60): $(awk '{print $3}' "/proc/$p/stat" 2>/dev/null) $(cat "/proc/$p/wchan" 2>/dev/null)" >&2
        done
        echo "  active window: $(xprop -root _NET_ACTIVE_WINDOW 2>/dev/null | sed 's/.*# //')" >&2
        if [ -n "$PONTO_PID" ]; then
            echo "  ponto pid $PONTO_PID: $(awk '{print "state " $3}' "/proc/$PONTO_PID/stat" 2>/dev/null || echo gone)" >&2
            local w
            for w in $(xdotool search --pid "$PONTO_PID" --name . 2>/dev/null); do
                echo "    window $w \"$(window_title "$w")\" $(xwininfo -id "$w" 2>/dev/null | awk '/Map State/ {print $3}') $(net_wm_state "$w" | sed 's/.*= *//')" >&2
            done
        fi
    fi
    if [ -s "$PONTO_ERR" ]; then
        cp "$PONTO_ERR" "$ARTIFACTS/ponto.stderr"
        echo "  ponto stderr ($ARTIFACTS/ponto.stderr):" >&2
        sed 's/^/    /' "$PONTO_ERR" | head -20 >&2
    fi
    [ -s "$CAPTURE" ] && cp "$CAPTURE" "$ARTIFACTS/capture.raw" && echo "  sound capture: $ARTIFACTS/capture.raw" >&2
    cp "$WORK"/xvfb*.log "$WORK"/wm*.log "$WORK"/probe.log "$ARTIFACTS/" 2>/dev/null
    exit 1
}

# Holds for the whole period, or fails: hold_for <seconds> <description> <command...>
hold_for() {
    local period=$1 what=$2
    shift 2
    local deadline=$(($(date +%s%N) + ${period%.*} * 1000000000))
    while [ "$(date +%s%N)" -lt "$deadline" ]; do
        "$@" >/dev/null 2>&1 || fail "stopped holding within ${period}s: $what"
        sleep 0.2
    done
}

# A session bus of our own: the GNOME, MATE, Xfce and KDE window managers
# look for one and some stall or give up without it.
start_bus() {
    local bus=$XDG_RUNTIME_DIR/bus
    dbus-daemon --session --nofork --nopidfile --address="unix:path=$bus" >"$WORK/dbus.log" 2>&1 &
    track_pid "$!"
    export DBUS_SESSION_BUS_ADDRESS=unix:path=$bus
    wait_for 10 "the session bus at $bus" test -S "$bus"
}

# start_ponto [fake start time, as libfaketime's FAKETIME, e.g. '@2026-12-22 17:29:50 x10']
start_ponto() {
    : >"$PONTO_ERR"
    if [ $# -gt 0 ] && [ -n "$1" ]; then
        local lib
        lib=$(ls /usr/lib/*/faketime/libfaketime.so.1 2>/dev/null | head -1)
        [ -n "$lib" ] || fail "libfaketime.so.1 not found (package libfaketime)"
        # NO_FAKE_STAT: file times as they are. Faked, fontconfig takes its
        # caches for stale, scans every font again and writes the caches
        # with the faked times, which every program started afterwards on
        # the machine takes for stale in turn (as root, the system's own
        # caches): each of their start-ups then scans every font again.
        LD_PRELOAD=$lib FAKETIME=$1 NO_FAKE_STAT=1 "$PONTO" 2>"$PONTO_ERR" &
    else
        "$PONTO" 2>"$PONTO_ERR" &
    fi
    PONTO_PID=$!
    STARTED+=("$PONTO_PID")
    log "ponto started, pid $PONTO_PID${1:+, clock $1}"
}

window_title() { xprop -id "$1" _NET_WM_NAME 2>/dev/null | sed -n 's/^[^=]*= "\(.*\)"$/\1/p'; }

# owned_by_ponto <wid>: a window the program made itself. xdotool's --pid
# with --name lists any named window, and mutter 48's frames client gives each
# frame window the title of the window it frames.
owned_by_ponto() { [ "$(xprop -id "$1" _NET_WM_PID 2>/dev/null | sed -n 's/.*= *//p')" = "$PONTO_PID" ]; }

# Visible top-level windows of the program with exactly this title. The title
# is compared here: xdotool's --name matches case-blind and, with a title
# outside ASCII, "^Ponto$" matched "Ponto Eletrônico" too.
windows_named() {
    local w
    for w in $(xdotool search --onlyvisible --pid "$PONTO_PID" --name . 2>/dev/null); do
        [ "$(window_title "$w")" = "$1" ] && owned_by_ponto "$w" && echo "$w"
    done
}

MAIN_TITLE='Ponto Eletrônico'

main_window() { windows_named "$MAIN_TITLE" | head -1; }

has_main_window() { [ -n "$(main_window)" ]; }

# The window is there, or the program that should show it has ended: then
# the wait stops at once and says how it ended.
main_window_or_end() { has_main_window || ! proc_alive "$PONTO_PID"; }

# wait_main_window [timeout]: sets WID. A window made anew in between is
# waited for again.
wait_main_window() {
    local i
    for i in $(seq 10); do
        wait_for "${1:-20}" "a visible window \"Ponto Eletrônico\" of pid $PONTO_PID" main_window_or_end
        WID=$(main_window)
        [ -z "$WID" ] || return 0
        if ! proc_alive "$PONTO_PID"; then
            local status
            wait "$PONTO_PID"
            status=$?
            forget_pid "$PONTO_PID"
            fail "ponto (pid $PONTO_PID) ended with status $status before it showed its window"
        fi
    done
    fail "the window \"Ponto Eletrônico\" went away each time it was found, $i times"
}

net_wm_state() { xprop -id "$1" _NET_WM_STATE 2>/dev/null; }

# Window ids as plain decimal numbers, so 0x0a00004 and 0xa00004 compare equal.
wid_num() { printf '%d' "$1" 2>/dev/null; }

# The window _NET_ACTIVE_WINDOW names, as xdotool prints ids (decimal).
active_window() {
    local w
    w=$(xprop -root _NET_ACTIVE_WINDOW 2>/dev/null | sed -n 's/.*# *\(0x[0-9a-fA-F]*\).*/\1/p')
    [ -n "$w" ] && wid_num "$w"
}

# is_active [wid]: the window manager names that window ($WID unless told)
# as the active one.
is_active() { [ "$(active_window)" = "$(wid_num "${1:-$WID}")" ]; }

# wait_active: the main window ($WID) becomes the active one.
wait_active() { wait_for 10 "the main window to be the active window" is_active; }

# The parent of a window, 0 for the root's. The focus may be None (0) or
# PointerRoot (1), and xwininfo -id 0 would wait for a window picked with the
# pointer.
window_parent() {
    [ "$(wid_num "$1")" -gt 1 ] 2>/dev/null || return 1
    xwininfo -id "$1" -children 2>/dev/null | awk '/Parent window id:/ { print $4; exit }'
}

# is_within <window> <ancestor>: the window is the ancestor or lies inside it.
is_within() {
    local w top
    w=$(wid_num "$1") top=$(wid_num "$2")
    [ -n "$w" ] && [ -n "$top" ] || return 1
    for _ in $(seq 20); do
        [ "$w" = "$top" ] && return 0
        w=$(window_parent "$w") || return 1
        [ -n "$w" ] || return 1
        w=$(wid_num "$w")
        [ "$w" != 0 ] || return 1
    done
    return 1
}

# has_input_focus [wid]: the X input focus is on that window or inside it.
has_input_focus() { is_within "$(xdotool getwindowfocus 2>/dev/null)" "${1:-$WID}"; }

current_desktop() { xprop -root _NET_CURRENT_DESKTOP 2>/dev/null | sed -n 's/.*= *//p'; }

# A window's desktop; 4294967295 (0xFFFFFFFF) when it shows on every one.
window_desktop() { xprop -id "$1" _NET_WM_DESKTOP 2>/dev/null | sed -n 's/.*= *//p'; }

# ewmh_desktop_problem <wid>: prints why the window is not on the desktop
# the user looks at, in EWMH desktops; nothing when it is there or on every
# one, or when the window manager tells no desktops or just one (then only
# the screen can tell; matchbox gives windows desktop 1 of its one;
# Enlightenment offers no EWMH desktops). ctwm lists every desktop a window
# occupies.
ewmh_desktop_problem() {
    local d c
    wm_supports _NET_CURRENT_DESKTOP && wm_supports _NET_WM_DESKTOP || return 0
    [ "$(xprop -root _NET_NUMBER_OF_DESKTOPS 2>/dev/null | sed -n 's/.*= *//p')" != 1 ] || return 0
    d=$(window_desktop "$1") c=$(current_desktop)
    case ", $d, " in *", 4294967295, "* | *", $c, "*) [ -n "$d" ] && return 0 ;; esac
    echo "_NET_WM_DESKTOP $d but _NET_CURRENT_DESKTOP $c"
}

# ewmh_leave_desktop <wid>: the user goes to desktop 1 by EWMH, and the
# window stays behind.
ewmh_leave_desktop() {
    local d
    d=$(window_desktop "$1")
    # i3 makes a workspace when it is first shown, and offers none before.
    case $E2E_WM in
    i3) i3-msg -q workspace number 2 ;;
    xmonad | dwm)
        # Workspaces, but none told by EWMH: the user's Alt+2 shows the
        # second, and the window leaves the screen (xmonad unmaps it, dwm
        # moves it off the left edge).
        x_key "$DISPLAY" alt+2
        LEAVING=$1
        wait_for 5 "the window to leave the screen" eval '! window_on_screen "$LEAVING"'
        note "the user on workspace 2 by Alt+2"
        return
        ;;
    *)
        [ "$(xprop -root _NET_NUMBER_OF_DESKTOPS 2>/dev/null | sed -n 's/.*= *//p')" -ge 2 ] 2>/dev/null ||
            skip_cell "the window manager offers one desktop or none"
        xdotool set_desktop 1
        ;;
    esac
    wait_for 5 "desktop 1 to be the current one" eval '[ "$(current_desktop)" = 1 ]'
    [ "$(window_desktop "$1")" != 1 ] || fail "the window followed to desktop 1 on its own"
    note "window on desktop $d, user on 1"
}

# window_on_screen <wid>: mapped, and its client area at least partly on the
# root window.
window_on_screen() {
    local x y w h rw rh
    xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable' || return 1
    read -r x y w h < <(client_geometry "$1") || return 1
    read -r rw rh < <(xwininfo -root 2>/dev/null | awk -F: '/^ *Width/ { w = $2 + 0 } /^ *Height/ { h = $2 + 0 } END { print w, h }')
    [ $((x + w)) -gt 0 ] && [ $((y + h)) -gt 0 ] && [ "$x" -lt "$rw" ] && [ "$y" -lt "$rh" ]
}

# ICCCM WM_STATE: Normal, Iconic or Withdrawn.
wm_state() { xprop -id "$1" WM_STATE 2>/dev/null | sed -n 's/^[[:space:]]*window state: *//p'; }

is_taken_over() {
    local w state
    for w in $(windows_named "$MAIN_TITLE"); do
        state=$(net_wm_state "$w")
        case $state in *_NET_WM_STATE_MAXIMIZED_VERT*) ;; *) continue ;; esac
        case $state in *_NET_WM_STATE_MAXIMIZED_HORZ*) ;; *) continue ;; esac
        case $state in *_NET_WM_STATE_ABOVE*) ;; *) continue ;; esac
        return 0
    done
    return 1
}

taken_over_window() {
    local w state
    for w in $(windows_named "$MAIN_TITLE"); do
        state=$(net_wm_state "$w")
        case $state in *_NET_WM_STATE_MAXIMIZED_VERT*_NET_WM_STATE_MAXIMIZED_HORZ* | *_NET_WM_STATE_MAXIMIZED_HORZ*_NET_WM_STATE_MAXIMIZED_VERT*) echo "$w"; return 0 ;; esac
    done
    return 1
}

# take_over_soon: starts the program three seconds before 18:00 with 17:59
# saved, presses OK, and returns once the window is maximised and above.
take_over_soon() {
    printf '17:59\r\n' >"$HOME/ponto/arqtxt.doc"
    start_ponto '@2026-12-22 17:59:57'
    wait_main_window 20
    wait_active
    press_ok "$WID"
    wait_for 10 "the window to go maximised and above" is_taken_over
}

# client_geometry <wid>: prints "x y w h", the client area's origin on the
# root window and its size; prints nothing and fails without the window (an
# empty id included: xwininfo would wait for one picked with the pointer).
client_geometry() {
    [ "$(wid_num "$1")" -gt 1 ] 2>/dev/null || return 1
    xwininfo -id "$1" 2>/dev/null | awk -F: '
        /Absolute upper-left X/ { x = $2 + 0; n++ }
        /Absolute upper-left Y/ { y = $2 + 0; n++ }
        /^ *Width/ { w = $2 + 0; n++ }
        /^ *Height/ { h = $2 + 0; n++ }
        END { if (n < 4) exit 1; print x, y, w, h }'
}

# frame_extents <wid>: prints _NET_FRAME_EXTENTS as "left right top bottom",
# all 0 where the window manager does not tell frames; fails while one that
# does has not set them.
frame_extents() {
    local v
    v=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ' ')
    [ -n "$v" ] || wm_supports _NET_FRAME_EXTENTS || v=0,0,0,0
    [ -n "$v" ] || return 1
    echo "${v//,/ }"
}

# click_client <wid> <x> <y>: a real pointer click at client coordinates.
click_client() {
    local cx cy
    read -r cx cy _ _ < <(client_geometry "$1") || return 1
    backend_click $((cx + $2)) $((cy + $3))
}

# px <n>: one of the program's own client coordinates in X pixels, where a
# desktop scales the program by UI_SCALE (1 unless set).
px() { awk -v n="$1" -v s="${UI_SCALE:-1}" 'BEGIN { printf "%d", n * s + 0.5 }'; }

# press_ok <wid>: clicks the program's OK button.
press_ok() { click_client "$1" "$(px 263)" "$(px 131)"; }

# Count of pixels of one exact colour in a region of a screenshot:
# count_colour <png> <x> <y> <w> <h> <r,g,b>
count_colour() {
    /usr/bin/convert "$1" -crop "$4x$5+$2+$3" +repage -depth 8 -format %c histogram:info:- 2>/dev/null |
        awk -v c="($6)" 'index($0, c) { n += $1 } END { print n + 0 }'
}

# Pixels darker than a limit on every channel: count_dark <png> <x> <y> <w> <h> <limit>
count_dark() {
    /usr/bin/convert "$1" -crop "$4x$5+$2+$3" +repage -depth 8 -format %c histogram:info:- 2>/dev/null |
        awk -v lim="$6" '{
            n = $1 + 0; s = $0
            sub(/^[^(]*\(/, "", s); split(s, c, /[,)]/)
            if (c[1] + 0 <= lim && c[2] + 0 <= lim && c[3] + 0 <= lim) dark += n
        } END { print dark + 0 }'
}

region_md5() { # region_md5 <png> <x> <y> <w> <h>
    /usr/bin/convert "$1" -crop "$4x$5+$2+$3" +repage -depth 8 rgb:- | md5sum | cut -d' ' -f1
}

# The window's regions in a screenshot, from the client origin:
# panel_red <png> <x> <y> and so on.
panel_red() { count_colour "$1" $(($2 + 87)) $(($3 + 8)) 177 73 255,0,0; }
banner_dark() { count_dark "$1" $(($2 + 184)) $(($3 + 350)) 566 43 10; }
clock_md5() { region_md5 "$1" $(($2 + 87 + 19)) $(($3 + 8 + 16)) 134 41; }

# takeover_drawn <x> <y>: a screenshot of the taken-over window, its client
# area at (x, y), shows the clock panel mostly pure red (the digits cover the
# rest), black banner text, and the "Sair" button drawn at (580, 580): its
# caption dark, its face not the window's background.
takeover_drawn() {
    local f=$ARTIFACTS/poll.png x=$1 y=$2
    backend_screenshot "$f" || return 1
    [ "$(panel_red "$f" "$x" "$y")" -ge 6000 ] &&
        [ "$(banner_dark "$f" "$x" "$y")" -ge 500 ] &&
        [ "$(count_dark "$f" $((x + 580)) $((y + 580)) 161 25 60)" -ge 10 ] &&
        [ "$(count_colour "$f" $((x + 580)) $((y + 580)) 161 25 "$(pixel_at "$f" $((x + 10)) $((y + 300)))")" -lt 2000 ]
}

# "r,g,b" of one pixel: pixel_at <png> <x> <y>
pixel_at() {
    /usr/bin/convert "$1" -crop "1x1+$2+$3" +repage -depth 8 txt:- 2>/dev/null |
        awk 'NR == 2 { s = $0; sub(/^[^(]*\(/, "", s); sub(/\).*/, "", s); print s }'
}

shot() { # shot <label>: a screenshot kept with the artifacts; prints its path
    local f
    f=$ARTIFACTS/$(date +%H%M%S.%3N)-$1.png
    backend_screenshot "$f" || fail "screenshot $f"
    echo "$f"
}

# clock_moved <x> <y>: succeeds once the clock region of the window whose
# client area is at (x, y) differs from the last one seen (the first call
# only records it).
clock_moved() {
    local m last=$WORK/clock.md5
    backend_screenshot "$ARTIFACTS/clock.png" || return 1
    m=$(clock_md5 "$ARTIFACTS/clock.png" "$1" "$2") || return 1
    if [ -s "$last" ] && [ "$m" = "$(cat "$last")" ]; then
        return 1
    fi
    local first=1
    [ -s "$last" ] && first=0
    echo "$m" >"$last"
    [ "$first" = 0 ]
}

capture_bytes() { stat -c %s "$CAPTURE"; }

# pv lets through at once what it could have passed while idle; after that
# the capture grows by 96000 bytes a second, one second's worth at a time.
capture_paced() {
    local b1 b2
    b1=$(capture_bytes)
    sleep 1.1
    b2=$(capture_bytes)
    [ $((b2 - b1)) -le 144000 ]
}

# capture_growth <seconds>: bytes added to the capture over that time.
capture_growth() {
    local b1 b2
    b1=$(capture_bytes)
    sleep "$1"
    b2=$(capture_bytes)
    echo $((b2 - b1))
}

# Frames of 50 ms of the capture (48 kHz, S16_LE, mono) as one letter each:
# H about 3000 Hz, L about 1000 Hz, S silence, ? anything else. The frequency
# comes from zero crossings with a little hysteresis.
tone_frames() {
    od -An -td2 -v -w2 "$1" | awk '
        function flush() {
            f = crossings / 2 / 0.05
            rms = sqrt(sumsq / n)
            if (rms < 200) c = "S"
            else if (f > 2700 && f < 3300) c = "H"
            else if (f > 900 && f < 1100) c = "L"
            else c = "?"
            printf "%s", c
            n = 0; sumsq = 0; crossings = 0
        }
        {
            s = $1 + 0
            sumsq += s * s
            if (s > 300 && sign < 0) crossings++
            if (s < -300 && sign > 0) crossings++
            if (s > 300) sign = 1
            else if (s < -300) sign = -1
            if (++n == 2400) flush()
        }
        END { print "" }'
}

# Full cycles of tone "01" in a frame string: a run of 3000 Hz of 400 to
# 600 ms right followed by a run of 1000 Hz of 400 to 600 ms. Odd frames (a
# fade falling across a frame edge) are dropped before the runs are counted.
tone01_cycles() {
    awk '{
        s = $0
        gsub(/\?/, "", s)
        cycles = 0; i = 1; len = length(s); prevc = ""; prevn = 0
        while (i <= len) {
            c = substr(s, i, 1); j = i
            while (j <= len && substr(s, j, 1) == c) j++
            r = j - i
            if (prevc == "H" && c == "L" && prevn >= 8 && prevn <= 12 && r >= 8 && r <= 12) cycles++
            prevc = c; prevn = r; i = j
        }
        print cycles
    }' <<<"$1"
}

# has_cycles <n>: at least n full cycles of tone "01" captured so far.
has_cycles() { [ "$(tone01_cycles "$(tone_frames "$CAPTURE")")" -ge "$1" ]; }

# The first sound in a frame string: H or L, empty when there is none.
first_tone() {
    local s=${1//[S?]/}
    echo "${s:0:1}"
}

# wait_tone01 <timeout> [what]: two full cycles of tone "01" captured, the
# first sound 3000 Hz.
wait_tone01() {
    wait_for "$1" "two full cycles of tone 01 (3000 Hz 500 ms, 1000 Hz 500 ms) in the capture${2:+ $2}" has_cycles 2
    # Repeated, 3000-1000 and 1000-3000 look alike but for the first sound.
    [ "$(first_tone "$(tone_frames "$CAPTURE")")" = H ] || fail "the first sound captured is not 3000 Hz"
}

# saved_is <printf format>: the departure-time file holds exactly those bytes.
saved_is() { printf "$1" | cmp -s - "$HOME/ponto/arqtxt.doc"; }

# wait_exit <timeout>: waits for the program to end and sets PONTO_STATUS.
wait_exit() {
    wait_for "$1" "ponto (pid $PONTO_PID) to end" eval '! proc_alive "$PONTO_PID"'
    wait "$PONTO_PID"
    PONTO_STATUS=$?
    forget_pid "$PONTO_PID"
}

# expect_exit <what ended it>: the program ends within 10 s, with status 0.
expect_exit() {
    wait_exit 10
    [ "$PONTO_STATUS" -eq 0 ] || fail "ponto ended with status $PONTO_STATUS after $1"
}

# click_sair <wid>: a click on "Sair" where the takeover puts it, (580, 580),
# ends the program with status 0.
click_sair() {
    click_client "$1" $((580 + 80)) $((580 + 12))
    expect_exit "'Sair'"
}

# A reaped pid may be reused: the cleanup must not signal it.
forget_pid() {
    local i
    for i in "${!STARTED[@]}"; do
        [ "${STARTED[i]}" = "$1" ] && unset 'STARTED[i]'
    done
    STARTED=("${STARTED[@]}")
}

# The program prints nothing in normal use; here it has a sound device, so
# not even its one line about a missing one.
check_quiet() {
    if grep -q 'nenhum dispositivo de som' "$PONTO_ERR"; then
        fail "ponto found no sound device although ALSA_CONFIG_PATH routes the default device to a file"
    fi
    if [ -s "$PONTO_ERR" ]; then
        fail "ponto wrote to stderr"
    fi
}
