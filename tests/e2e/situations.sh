# SPDX-License-Identifier: MIT
# What the user may be doing when the departure time comes, one function per
# situation, and the checks that the takeover reached them anyway. Sourced
# after lib.sh and a backend file; needs only DISPLAY, the backend_*
# functions and the lib.sh helpers, so any X server with a window manager
# will do (XWayland too). Each situation runs a fresh program and ends it with
# "Sair"; run_cell runs one in a subshell and prints a ✔ or ✘ line, or a —
# line where the situation does not exist (skip_cell).
#
# Client coordinates below are the program's own; UI_SCALE (default 1, as
# QT_SCALE_FACTOR) turns them into X pixels.

UI_SCALE=${UI_SCALE:-1}
DEPARTURE=18:00
# How long after the departure time the takeover may take to be complete on
# screen: the program acts at its next one-second tick, the window manager
# and the screenshot need a moment more.
TAKEOVER_GRACE_MS=${TAKEOVER_GRACE_MS:-3000}

# grace_ms: TAKEOVER_GRACE_MS on a quiet machine, up to three times that
# with the load per core the test may run on. A busy machine slows the
# window manager, the X servers and these checks, while the program keeps
# to its tick: with three busy processes per core, it asked 32 to 49 ms
# after the departure time, and icewm's answer on two heads was on screen
# 1.0 to 2.3 s after it (0.4 s quiet). Never meets a window manager that
# ignores the request: that fails all the same, only later.
grace_ms() { awk -v base="$TAKEOVER_GRACE_MS" -v f="$(busy_factor)" 'BEGIN { printf "%d", base * f }'; }

# The load per core, between 1 (a quiet machine) and 3.
busy_factor() {
    awk -v cores="$(nproc)" '{ f = $1 / cores; if (f < 1) f = 1; if (f > 3) f = 3; printf "%.2f", f }' /proc/loadavg
}
# How long the program may take to undo a minimise or an un-maximise: its
# next tick, plus a margin.
RESTORE_LIMIT_MS=${RESTORE_LIMIT_MS:-1500}
# Seconds added to every situation's lead: a window manager that is slow to
# show a new window's contents needs more time before the alarm, and more
# still on a busy machine: these seconds grow with the load per core as the
# grace does. Beside the whole suite and ten other busy processes on five
# cores, mutter drew the window 4.6 to 4.8 s after the start (2.1 s with
# less load) and the click on OK came 5.0 to 7.8 s after it, past a lead of
# 6 s; the program's own part, from its start to its window shown, was 0.4
# to 0.5 s (0.16 s with less load).
ARM_SLACK_S=${ARM_SLACK_S:-0}
# How much later than the window's state its pixels may reach the screen: a
# compositing window manager repaints on its own schedule.
SCREEN_LAG_MS=${SCREEN_LAG_MS:-0}

# A window manager that does not list _NET_WM_STATE_ABOVE in _NET_SUPPORTED
# has no layer to ask for: there only the screen tells whether the window is
# on top, and the red panel is looked for on it anyway. "passed": such a
# takeover lacking ABOVE passes; "noted" (wayland_matrix.sh sets it): it
# passes with a GAP note, for a table of what the compositors cannot do.
ABOVE_GAP=${ABOVE_GAP:-passed}

# ---- the program, armed -------------------------------------------------

# arm_ponto <seconds> [command...]: a fresh HOME whose saved departure time
# is 18:00, the program started that many (fake, real-speed) seconds before
# it (the command run right after it starts), and armed with OK. Sets WID,
# DEPART_MS (the real time the departure comes) and SAVED_SUM (the file as
# OK left it).
arm_ponto() {
    local lead
    lead=$(awk -v n="$1" -v s="$ARM_SLACK_S" -v f="$(busy_factor)" 'BEGIN { print n + int(s * f + 0.999) }')
    export HOME=$WORK/home-$CELL
    export XDG_CONFIG_HOME=$HOME/.config
    mkdir -p "$HOME/ponto" "$XDG_CONFIG_HOME"
    printf '%s\r\n' "$DEPARTURE" >"$HOME/ponto/arqtxt.doc"
    # Dated long ago: a save, in place, dates it now.
    touch -d @0 "$HOME/ponto/arqtxt.doc"
    DEPART_MS=$(($(now_ms) + lead * 1000))
    local t0
    t0=$(now_ms)
    start_ponto "@2026-12-22 17:59:$(printf %02d $((60 - lead)))"
    "${@:2}"
    wait_main_window 15
    local shown=$(($(now_ms) - t0))
    # Mapped is not yet drawn: a click before the widgets are there is lost.
    wait_for 10 "the main window drawn" window_drawn "$WID"
    local drawn=$(($(now_ms) - t0))
    press_ok "$WID"
    # OK writes the file again: the same text, dated now.
    local i
    for i in $(seq 50); do
        [ "$(stat -c %Y "$HOME/ponto/arqtxt.doc")" = 0 ] || break
        sleep 0.1
    done
    if [ "$(stat -c %Y "$HOME/ponto/arqtxt.doc")" = 0 ]; then
        local x y w h
        read -r x y w h < <(client_geometry "$WID")
        fail "the click on OK saved nothing within 5 s (ponto on the CPU $(busy_percent)% of one second; client ${w}x$h+$x+$y)"
    fi
    SAVED_SUM=$(stat -c '%i %s %Y' "$HOME/ponto/arqtxt.doc")$(md5sum <"$HOME/ponto/arqtxt.doc")
    log "armed, window $WID, departure in $((DEPART_MS - $(now_ms))) ms (lead $lead s; shown $shown ms, drawn $drawn ms, saved $(($(now_ms) - t0)) ms after the start)"
}

# The window shows more than a blank background: its controls are drawn.
window_drawn() {
    local f=$ARTIFACTS/drawn.png n x y w h
    read -r x y w h < <(client_geometry "$1") && backend_screenshot "$f" || return 1
    n=$(/usr/bin/convert "$f" -crop "${w}x$h+$x+$y" +repage -format %k info:- 2>/dev/null)
    [ "${n:-0}" -ge 20 ]
}

# The share of one second the program spends on the CPU, in per cent.
busy_percent() {
    local t1 t2
    t1=$(awk '{ print $14 + $15 }' "/proc/$PONTO_PID/stat" 2>/dev/null) || { echo "?"; return; }
    sleep 1
    t2=$(awk '{ print $14 + $15 }' "/proc/$PONTO_PID/stat" 2>/dev/null) || { echo "?"; return; }
    echo $(((t2 - t1) * 100 / $(getconf CLK_TCK)))
}

# The situation must be in place before the alarm, or the cell shows nothing.
before_departure() {
    local left=$((DEPART_MS - $(now_ms)))
    [ "$left" -gt 300 ] || fail "the situation was ready only $((-left)) ms after the departure time; start earlier"
    log "situation ready $left ms before the departure time"
}

# The program's top-level window as the window manager has it: a window of
# the program with the main title and a WM_STATE, Normal preferred. Unlike
# main_window it also finds a minimised one.
ponto_window() {
    local w st iconic=""
    for w in $(xdotool search --pid "$PONTO_PID" --name . 2>/dev/null); do
        [ "$(window_title "$w")" = "$MAIN_TITLE" ] && owned_by_ponto "$w" || continue
        st=$(wm_state "$w")
        case $st in
        Normal) echo "$w"; return 0 ;;
        Iconic) [ -n "$iconic" ] || iconic=$w ;;
        esac
    done
    [ -n "$iconic" ] && echo "$iconic"
}

# ---- the checks ---------------------------------------------------------

# takeover_problems <wid> [shown|state]: prints what keeps the user from
# seeing the takeover in that window and having it under the keyboard, "; "
# between; nothing when all is well. "shown": on the screen, in the right
# state and desktop, whoever has the focus; "state": the window manager has
# it in the right state and desktop, whatever the screen shows yet.
takeover_problems() {
    local wid=$1 only_shown=${2:-} why="" state s missing="" f x y w h p
    # A window manager that lists no maximising (twm, dwm…) is held only to
    # what the screen shows: the window covering it.
    local wanted=""
    wm_supports _NET_WM_STATE_MAXIMIZED_VERT && wanted="MAXIMIZED_VERT MAXIMIZED_HORZ"
    if [ -z "$wid" ]; then
        echo "no managed window titled \"$MAIN_TITLE\""
        return
    fi
    state=$(net_wm_state "$wid" | sed 's/.*= *//')
    # Fullscreen covers the monitor as maximised does: the takeover asks for
    # it where maximised is not enough.
    case $state in *_NET_WM_STATE_FULLSCREEN*) wanted="" ;; esac
    if [ "${E2E_ABOVE_PUBLISHED:-yes}" = no ]; then
        # Kept on top unsaid: the X server's stacking tells it instead.
        case $state in *_NET_WM_STATE_ABOVE*) ;; *) p=$(stacking_problem "$wid") ;; esac
        [ -z "$p" ] || why="$why; $p"
    elif wm_supports _NET_WM_STATE_ABOVE || [ "$ABOVE_GAP" = noted ]; then
        wanted="$wanted ABOVE"
    fi
    for s in $wanted; do
        case $state in *_NET_WM_STATE_$s*) ;; *) missing="$missing $s" ;; esac
    done
    [ -z "$missing" ] || why="$why; _NET_WM_STATE lacks$missing (has: ${state:-nothing})"
    case $state in *_NET_WM_STATE_HIDDEN*) why="$why; _NET_WM_STATE_HIDDEN" ;; esac
    case $state in *_NET_WM_STATE_SHADED*) why="$why; _NET_WM_STATE_SHADED" ;; esac
    s=$(wm_state "$wid")
    [ "$s" = Normal ] || why="$why; WM_STATE $s"
    p=$(backend_desktop_problem "$wid")
    [ -z "$p" ] || why="$why; $p"
    if [ -z "$only_shown" ]; then
        ! wm_supports _NET_ACTIVE_WINDOW || is_active "$wid" ||
            why="$why; _NET_ACTIVE_WINDOW is $(active_window) $(other_name "$(active_window)"), not ponto's $(wid_num "$wid")"
        has_input_focus "$wid" ||
            why="$why; X input focus on $(xdotool getwindowfocus 2>/dev/null) $(other_name "$(xdotool getwindowfocus 2>/dev/null)"), not in ponto's $(wid_num "$wid")"
    fi
    f=$ARTIFACTS/poll.png
    if [ "$only_shown" = state ]; then
        :
    elif read -r x y w h < <(client_geometry "$wid") && backend_screenshot "$f"; then
        local red need
        red=$(panel_red_scaled "$f" "$x" "$y")
        need=$(awk -v s="$UI_SCALE" 'BEGIN { printf "%d", 6000 * s * s }')
        [ "$red" -ge "$need" ] ||
            why="$why; clock panel at $x+$(px 87),$y+$(px 8) has $red pure red pixels on the screen (at least $need expected)"
        # Covering the screen (COVER_SIZE, where set: the head it is on), as
        # much as its panels leave: not a tile.
        local rw rh
        if [ -n "${COVER_SIZE:-}" ]; then
            rw=${COVER_SIZE%x*} rh=${COVER_SIZE#*x}
        else
            read -r rw rh < <(xwininfo -root 2>/dev/null | awk -F: '/^ *Width/ { w = $2 + 0 } /^ *Height/ { h = $2 + 0 } END { print w, h }')
        fi
        [ $((w * 10)) -ge $((rw * 8)) ] && [ $((h * 10)) -ge $((rh * 8)) ] ||
            why="$why; the window is ${w}x$h on a ${rw}x$rh screen"
    else
        why="$why; no geometry or screenshot"
    fi
    p=$(backend_size_problem "$wid")
    [ -z "$p" ] || why="$why; $p"
    echo "${why#; }"
}

# stacking_problem <wid>: prints which window the X server stacks over the
# program's frame, of those on the screen that hold another program's window
# (one with WM_STATE); nothing when the frame is above them all.
stacking_problem() {
    local top child w shown root
    root=$(xwininfo -root 2>/dev/null | awk '/Window id:/ { print $4; exit }')
    top=$(wid_num "$1")
    while w=$(window_parent "$top") && [ -n "$w" ] && [ "$(wid_num "$w")" != "$(wid_num "$root")" ]; do
        top=$(wid_num "$w")
    done
    # xwininfo lists the root's children top first; xdotool tells which are
    # on the screen in one call (pekwm keeps some 80 windows of its own,
    # mostly unmapped, over every frame).
    shown=" $(xdotool search --onlyvisible --maxdepth 1 --name '' 2>/dev/null | tr '\n' ' ') "
    for child in $(xwininfo -root -children 2>/dev/null | awk '$1 ~ /^0x/ { print $1 }'); do
        [ "$(wid_num "$child")" = "$top" ] && return 0
        [[ $shown == *" $(wid_num "$child") "* ]] || continue
        for w in "$child" $(xwininfo -id "$child" -tree 2>/dev/null | awk '$1 ~ /^0x/ { print $1 }'); do
            if [ -n "$(wm_state "$w")" ]; then
                echo "_NET_WM_STATE lacks ABOVE, and $w $(other_name "$w") is stacked over it"
                return 0
            fi
        done
    done
    echo "its frame $(printf '0x%x' "$top") is not among the root's children"
}

# above_gap_only <why>: the reasons are only a lack of ABOVE that the X
# window manager does not offer (see ABOVE_GAP).
above_gap_only() {
    local part IFS=';'
    [ -n "$1" ] || return 1
    for part in $1; do
        part=${part# }
        case $part in
        "_NET_WM_STATE lacks ABOVE "*) ! wm_supports _NET_WM_STATE_ABOVE || return 1 ;;
        *) return 1 ;;
        esac
    done
}

# panel_red_scaled <png> <x> <y>: pure red pixels of the clock panel of the
# window whose client area is at (x, y).
panel_red_scaled() {
    count_colour "$1" $(($2 + $(px 87))) $(($3 + $(px 8))) "$(px 177)" "$(px 73)" 255,0,0
}

# A name for a window in a reason: its WM_CLASS instance, or its title.
other_name() {
    [ -n "$1" ] && [ "$1" != 0 ] || { echo "(none)"; return; }
    local c p
    for p in $(xdotool search --pid "$PONTO_PID" --name . 2>/dev/null); do
        [ "$(window_title "$p")" = "$MAIN_TITLE" ] && owned_by_ponto "$p" || continue
        if is_within "$1" "$p"; then
            echo "(ponto's window $(wid_num "$p")$([ "$(wm_state "$p")" = Normal ] || echo ", $(wm_state "$p")"))"
            return
        fi
    done
    c=$(xprop -id "$1" WM_CLASS 2>/dev/null | sed -n 's/.*= "\([^"]*\)".*/\1/p')
    [ -n "$c" ] || c=$(window_title "$1")
    echo "(${c:-unnamed})"
}

# until_ok <limit-ms> <what> [shown|state]: polls takeover_problems on the
# program's window until there are none, for at most that long from now;
# fails with what is still wrong. Leaves TWID naming the window that passed.
until_ok() {
    local limit=$1 what=$2 t0 why
    t0=$(now_ms)
    while :; do
        TWID=$(ponto_window)
        why=$(takeover_problems "$TWID" "${3:-}")
        [ -n "$why" ] || return 0
        if [ "$ABOVE_GAP" = noted ] && above_gap_only "$why"; then
            [ -n "${GAP_NOTED:-}" ] || note "GAP: $why"
            GAP_NOTED=1
            return 0
        fi
        if [ $(($(now_ms) - t0)) -gt "$limit" ]; then
            fail "$what within $limit ms: $why"
        fi
        sleep 0.05
    done
}

# The takeover reached the user after the departure time. The window
# manager's part comes within the grace; its pixels may reach the screen
# SCREEN_LAG_MS later (mutter: the first takeover after its start showed 2.7
# to 2.9 s after the departure time, the later ones 0.3 s).
expect_takeover() {
    local wait_ms=$((DEPART_MS - $(now_ms))) ms
    [ "$wait_ms" -le 0 ] || sleep "$(awk -v m="$wait_ms" 'BEGIN { print m / 1000 }')"
    local t0
    t0=$(now_ms)
    local grace
    grace=$(grace_ms)
    [ "$grace" = "$TAKEOVER_GRACE_MS" ] || log "a busy machine: the grace is $grace ms"
    until_ok "$grace" "the takeover" state
    until_ok $((t0 + grace + SCREEN_LAG_MS - $(now_ms))) "the takeover on screen"
    ms=$(($(now_ms) - DEPART_MS))
    log "taken over $ms ms after the departure time, window $TWID: $(net_wm_state "$TWID" | sed 's/.*= *//')"
    note "red on screen $ms ms after the departure"
    cp "$ARTIFACTS/poll.png" "$ARTIFACTS/takeover.png"
}

# sair_rect <wid>: prints "x y w h", where "Sair" is in X pixels on the root
# window, from the client area: it keeps its place at (580, 580) unless that
# would cross the client's right or bottom edge.
sair_rect() {
    local x y w h cw ch lx ly
    read -r x y w h < <(client_geometry "$1") || return 1
    cw=$(awk -v n="$w" -v s="$UI_SCALE" 'BEGIN { printf "%d", n / s }')
    ch=$(awk -v n="$h" -v s="$UI_SCALE" 'BEGIN { printf "%d", n / s }')
    lx=580 ly=580
    [ $((lx + 161)) -le "$cw" ] || lx=$((cw - 161))
    [ $((ly + 25)) -le "$ch" ] || ly=$((ch - 25))
    [ "$lx" -ge 0 ] || lx=0
    [ "$ly" -ge 0 ] || ly=0
    echo "$((x + $(px "$lx"))) $((y + $(px "$ly"))) $(px 161) $(px 25)"
}

# "Sair", clicked where it is seen, ends the program with status 0.
quit_with_sair() {
    # Found again: the program may have made its window anew meanwhile.
    local before=$TWID bx by bw bh
    until_ok "$(grace_ms)" "the takeover still on screen before 'Sair'" shown
    [ "$TWID" = "$before" ] || note "the window was made anew while ringing: $before is now $TWID"
    read -r bx by bw bh < <(sair_rect "$TWID") || fail "no geometry for window $TWID"
    backend_click $((bx + bw / 2)) $((by + bh / 2))
    expect_exit "'Sair'"
}

# ---- other programs' windows --------------------------------------------

# start_other <instance> <program and arguments...>: another program's
# window, found by its WM_CLASS instance; sets OTHER.
start_other() {
    local inst=$1
    shift
    "$1" -name "$inst" "${@:2}" >"$WORK/$inst.log" 2>&1 &
    STARTED+=("$!")
    wait_for 10 "the window of $1 ($inst)" \
        eval '[ -n "$(xdotool search --onlyvisible --classname "^$inst\$" 2>/dev/null)" ]'
    OTHER=$(xdotool search --onlyvisible --classname "^$inst\$" | head -1)
    wait_for 10 "$inst to be managed" eval '[ "$(wm_state "$OTHER")" = Normal ]'
}

# focus_other: the user clicks the other window, as anyone would; a window
# manager that does not focus on click is asked through EWMH. Active only
# where the window manager tells the active window.
focus_other() {
    local x=${1:-20} y=${2:-20}
    click_client "$OTHER" "$x" "$y"
    local i
    for i in $(seq 20); do
        other_focused && return 0
        sleep 0.1
    done
    xdotool windowactivate "$OTHER" >/dev/null 2>&1
    wait_for 5 "the other window to be active and focused" other_focused
}

other_focused() { { ! wm_supports _NET_ACTIVE_WINDOW || is_active "$OTHER"; } && has_input_focus "$OTHER"; }

other_state_has() { net_wm_state "$OTHER" | grep -q "_NET_WM_STATE_$1"; }

# ---- the situations -----------------------------------------------------

# Nothing else happens.
situation_plain() {
    arm_ponto 3
    before_departure
    expect_takeover
    quit_with_sair
}

# The user has gone to another desktop.
situation_workspace() {
    wm_supports _NET_CURRENT_DESKTOP || skip_cell "no desktops offered through EWMH for the test to leave"
    arm_ponto 4
    backend_leave_desktop "$WID"
    before_departure
    expect_takeover
    quit_with_sair
}

# Once it rings, the user goes to another workspace: the next tick brings
# the window to the user's workspace, or the window manager takes it along.
situation_workspace_ringing() {
    wm_supports _NET_CURRENT_DESKTOP && ! wm_lacks desktops ||
        skip_cell "no desktops offered through EWMH for the user to switch to"
    # i3 makes a workspace when it is first shown, and offers none before.
    [ "$E2E_WM" = i3 ] || [ "$(desktop_count)" -ge 2 ] 2>/dev/null ||
        skip_cell "the window manager offers one desktop or none"
    arm_ponto 3
    expect_takeover
    # Three seconds into the ringing, as a user who looks elsewhere first.
    local wait_ms=$((DEPART_MS + 3000 - $(now_ms))) t0 back
    [ "$wait_ms" -le 0 ] || sleep "$(awk -v m="$wait_ms" 'BEGIN { print m / 1000 }')"
    t0=$(now_ms)
    if [ "$E2E_WM" = i3 ]; then
        # The workspace left empty goes, and the new one takes its number
        # in EWMH: i3's own list tells.
        i3-msg -q workspace number 2
        wait_for 5 "the user's switch to workspace 2" eval 'i3-msg -t get_workspaces | grep -q "\"name\":\"2\",\"visible\":true"'
    else
        xdotool set_desktop 1
        wait_for 5 "the user's switch to desktop 1" eval '[ "$(current_desktop)" = 1 ]'
    fi
    local where
    while where=$(backend_desktop_problem "$(ponto_window)") && [ -n "$where" ]; do
        [ $(($(now_ms) - t0)) -le "$RESTORE_LIMIT_MS" ] ||
            fail "on the user's workspace after the switch within $RESTORE_LIMIT_MS ms: $where"
        sleep 0.05
    done
    back=$(($(now_ms) - t0))
    # A tick more for the rest: spectrwm 3.4 drops the maximising of a
    # window arriving from another workspace, so the next tick asks again.
    until_ok $((t0 + RESTORE_LIMIT_MS + 1000 - $(now_ms))) "in the takeover's state after the switch" state
    local whole=$(($(now_ms) - t0))
    until_ok $((t0 + RESTORE_LIMIT_MS + 1000 + SCREEN_LAG_MS - $(now_ms))) "on the screen after the switch" shown
    note "the user on desktop $(current_desktop) while ringing, the window there in $back ms, all of the takeover in $whole ms"
    quit_with_sair
}

# other_in_state <geometry> <wmctrl state> <_NET_WM_STATE name> <what>: the
# program armed, another program's window of that geometry put in that state
# and given the focus, then the takeover and "Sair".
other_in_state() {
    arm_ponto 5
    start_other ponto-e2e-other xlogo -geometry "$1"
    wmctrl -i -r "$OTHER" -b "add,$2"
    if [ "$3" = ABOVE ] && [ "${E2E_ABOVE_PUBLISHED:-yes}" = no ]; then
        # Asked, and taken as done: the window manager would not say.
        wait_for 5 "the other window stacked on top" eval '[ -z "$(stacking_problem "$OTHER")" ]'
        note "the other window asked to be on top; the window manager does not publish it"
    else
        wait_for 5 "the other window to $4" other_state_has "$3"
    fi
    focus_other 300 300
    before_departure
    [ "$3" != FULLSCREEN ] || spy_state
    expect_takeover
    [ "$3" != FULLSCREEN ] || fullscreen_before_second_tick
    quit_with_sair
}

# spy_state: every change of the program's _NET_WM_STATE from now on, each
# line stamped with the time it came, in $WORK/$CELL.state.
spy_state() {
    xprop -spy -id "$WID" _NET_WM_STATE > >(while IFS= read -r l; do echo "$(now_ms) $l"; done >"$WORK/$CELL.state") 2>/dev/null &
    STARTED+=("$!")
}

# Where the takeover went fullscreen over another program's fullscreen
# window, it did so before the second tick: a look a moment after the first
# one sees what the window manager did with it (asked at the second tick, the
# red came 1.0-1.1 s after the departure).
fullscreen_before_second_tick() {
    net_wm_state "$TWID" | grep -q _NET_WM_STATE_FULLSCREEN || return 0
    local t
    t=$(awk '/_NET_WM_STATE_FULLSCREEN/ { print $1; exit }' "$WORK/$CELL.state")
    [ -n "$t" ] || fail "fullscreen, but no change of _NET_WM_STATE to it was seen"
    t=$((t - DEPART_MS))
    note "fullscreen $t ms after the departure"
    # i3 4.24 (Debian 13) made it fullscreen only at the second tick (1018
    # ms, one run in a fresh root; 4.22 on Debian 12 before it): not
    # looked into, so the second tick is what i3 is held to.
    [ "$E2E_WM" != i3 ] || [ "$t" -lt 2000 ] || fail "fullscreen only $t ms after the departure: not at the second tick"
    [ "$E2E_WM" = i3 ] || [ "$t" -lt 950 ] || fail "fullscreen only $t ms after the departure: not before the second tick"
}

# Another program fills the screen and has the focus.
situation_fullscreen() {
    wm_supports _NET_WM_STATE_FULLSCREEN || skip_cell "the window manager makes no window fullscreen"
    other_in_state 300x200+100+100 fullscreen FULLSCREEN "go fullscreen"
}

# Another program's window is maximised and has the focus.
situation_maximised() {
    arm_ponto 5
    start_other ponto-e2e-other xlogo -geometry 300x200+100+100
    if wm_supports _NET_WM_STATE_MAXIMIZED_VERT && ! wm_lacks maximise; then
        wmctrl -i -r "$OTHER" -b add,maximized_vert,maximized_horz
        wait_for 5 "the other window to be maximised" eval 'other_state_has MAXIMIZED_VERT && other_state_has MAXIMIZED_HORZ'
    else
        note "no maximising here: the other window is a tile beside the program's"
    fi
    focus_other 300 300
    before_departure
    expect_takeover
    quit_with_sair
}

# The program was minimised before the alarm.
situation_minimised() {
    ! wm_lacks iconify || skip_cell "the window manager does not minimise"
    # Minimising comes on top of the arming: mutter 48, with the whole suite
    # running beside it, had it done 2.6 s after a departure 4 s ahead.
    arm_ponto 7
    xdotool windowminimize "$WID"
    wait_for 5 "the window to be minimised (WM_STATE Iconic)" eval '[ "$(wm_state "$WID")" = Iconic ]'
    before_departure
    expect_takeover
    quit_with_sair
}

# Another program's window, focused, lies over part of the program's.
situation_overlapping() {
    ! wm_lacks overlap || skip_cell "tiling: windows lie side by side"
    arm_ponto 5
    local ox oy ow oh x y
    read -r ox oy ow oh < <(client_geometry "$WID") || fail "no geometry for window $WID"
    start_other ponto-e2e-other xlogo -geometry "400x300+$((ox + ow / 3))+$((oy + oh / 3))"
    focus_other 200 150
    # Overlapping on the screen, not only in the request.
    read -r x y _ _ < <(client_geometry "$OTHER") || fail "no geometry for the other window $OTHER"
    if [ "$x" -ge $((ox + $(px 376))) ] || [ "$y" -ge $((oy + $(px 194))) ]; then
        # Placed clear of the program's (awesome's placement): moved over it,
        # as the user would drag it.
        wmctrl -i -r "$OTHER" -e "0,$((ox + 100)),$((oy + 60)),400,300"
        sleep 0.3
        read -r x y _ _ < <(client_geometry "$OTHER") || fail "no geometry for the other window $OTHER"
        note "the other window placed clear of the program's, moved over it"
    fi
    [ "$x" -lt $((ox + $(px 376))) ] && [ "$y" -lt $((oy + $(px 194))) ] ||
        fail "the other window at $x,$y does not overlap ponto's at $ox,$oy"
    before_departure
    expect_takeover
    quit_with_sair
}

# Once it rings, the user minimises it, and later un-maximises it: each
# time the next tick must undo it.
situation_minimised_ringing() {
    ! wm_lacks iconify || wm_supports _NET_WM_STATE_MAXIMIZED_VERT ||
        skip_cell "the window manager neither minimises nor maximises"
    arm_ponto 3
    expect_takeover
    local t0 seen back shown focused
    if wm_lacks iconify; then
        note "no minimising here, only the un-maximise"
    else
        t0=$(now_ms)
        xdotool windowminimize "$TWID"
        # Whether the minimise took at all (the program may undo it very fast).
        seen=no
        for _ in $(seq 5); do
            [ "$(wm_state "$TWID")" = Iconic ] && { seen=yes; break; }
            sleep 0.02
        done
        until_ok "$RESTORE_LIMIT_MS" "back from being minimised" state
        back=$(($(now_ms) - t0))
        until_ok $((t0 + RESTORE_LIMIT_MS + SCREEN_LAG_MS - $(now_ms))) "back on the screen after being minimised" shown
        shown=$(($(now_ms) - t0))
        until_ok "$(grace_ms)" "the keyboard focus back after the minimise"
        focused=$(($(now_ms) - t0))
        note "minimised (seen: $seen), back in $back ms, on screen in $shown ms, focused in $focused ms"
    fi
    wmctrl -i -r "$TWID" -b remove,maximized_vert,maximized_horz
    t0=$(now_ms)
    local unmax=no
    for _ in $(seq 5); do
        net_wm_state "$TWID" | grep -q MAXIMIZED_HORZ || { unmax=yes; break; }
        sleep 0.02
    done
    until_ok "$RESTORE_LIMIT_MS" "maximised again after the un-maximise" state
    local remax=$(($(now_ms) - t0))
    until_ok $((t0 + RESTORE_LIMIT_MS + SCREEN_LAG_MS - $(now_ms))) "maximised again on the screen after the un-maximise" shown
    until_ok "$(grace_ms)" "the keyboard focus kept after the un-maximise"
    note "un-maximised (seen: $unmax), maximised again in $remax ms"
    quit_with_sair
}

# The user is typing into another window when the takeover comes: what
# lands in the program must do nothing.
situation_typing() {
    arm_ponto 5
    start_other ponto-e2e-typing xmessage -buttons '' 'digitando aqui'
    focus_other 10 10
    # From a second and a half before the departure, 160 keys without a
    # pause, about 4 s of them. One xdotool types them all: sent a burst at
    # a time between the checks, the keys paused while the checks ran, on a
    # busy machine 0.8 to 1.2 s (icewm, beside the whole suite on five
    # cores with ten other busy processes), and after a pause of a second
    # the program rightly takes keys again.
    local from=$((DEPART_MS - 1500)) keys=() i
    for i in $(seq 16); do keys+=(space Return 1 7 3 0 Tab Escape space Return); done
    before_departure
    while [ "$(now_ms)" -lt "$from" ]; do sleep 0.05; done
    backend_key "${keys[@]}" &
    local typist=$! focus t checks=0
    while proc_alive "$typist"; do
        focus=$(xdotool getwindowfocus 2>/dev/null)
        focus="$focus $(other_name "$focus")"
        t=$(($(now_ms) - DEPART_MS))
        checks=$((checks + 1))
        if ! proc_alive "$PONTO_PID"; then
            wait_exit 1
            fail "ponto ended (status $PONTO_STATUS) while the keys were typed, seen $t ms after the departure time, the input focus last seen on $focus"
        fi
        [ "$(stat -c '%i %s %Y' "$HOME/ponto/arqtxt.doc")$(md5sum <"$HOME/ponto/arqtxt.doc")" = "$SAVED_SUM" ] ||
            fail "~/ponto/arqtxt.doc written again (OK pressed; it holds$(od -An -c "$HOME/ponto/arqtxt.doc" | tr -s ' ')) while the keys were typed, seen $t ms after the departure time, the input focus last seen on $focus"
        sleep 0.1
    done
    wait "$typist"
    t=$(($(now_ms) - DEPART_MS))
    # Keys held back while the user types may still come through.
    sleep 0.5
    proc_alive "$PONTO_PID" || { wait_exit 1; fail "ponto ended (status $PONTO_STATUS) after the typing"; }
    [ "$(stat -c '%i %s %Y' "$HOME/ponto/arqtxt.doc")$(md5sum <"$HOME/ponto/arqtxt.doc")" = "$SAVED_SUM" ] ||
        fail "~/ponto/arqtxt.doc written again after the typing; it holds$(od -An -c "$HOME/ponto/arqtxt.doc" | tr -s ' ')"
    note "${#keys[@]} keys typed until $t ms after the departure, $checks checks"
    until_ok "$(grace_ms)" "the takeover on screen after the typing"
    cp "$ARTIFACTS/poll.png" "$ARTIFACTS/takeover.png"
    quit_with_sair
}

# The program rolled up to its title bar before the alarm, and again while
# it rings, when it is the active window: both times the next tick unrolls it.
situation_shaded() {
    wm_supports _NET_WM_STATE_SHADED || skip_cell "the window manager does not shade"
    arm_ponto 4
    wmctrl -i -r "$WID" -b add,shaded
    wait_for 5 "the window to be shaded" eval 'net_wm_state "$WID" | grep -q _NET_WM_STATE_SHADED'
    before_departure
    expect_takeover
    is_active "$TWID" || fail "ringing, but not the active window"
    local t0 seen=no back
    t0=$(now_ms)
    wmctrl -i -r "$TWID" -b add,shaded
    for _ in $(seq 5); do
        net_wm_state "$TWID" | grep -q _NET_WM_STATE_SHADED && { seen=yes; break; }
        sleep 0.02
    done
    until_ok "$RESTORE_LIMIT_MS" "unshaded after being shaded while ringing" state
    back=$(($(now_ms) - t0))
    until_ok $((t0 + RESTORE_LIMIT_MS + SCREEN_LAG_MS - $(now_ms))) "back on the screen after being shaded" shown
    note "shaded while ringing and active (seen: $seen), unshaded in $back ms"
    quit_with_sair
}

# Another program's window, kept on top of the others, lies over most of the
# screen and has the focus.
situation_on_top() {
    wm_supports _NET_WM_STATE_ABOVE || skip_cell "the window manager keeps no window on top"
    other_in_state 1000x800+100+60 above ABOVE "be on top"
}

# Once it rings, the user shows the desktop, which takes every window out of
# sight: the next tick brings it back.
situation_show_desktop() {
    wm_supports _NET_SHOWING_DESKTOP || skip_cell "the window manager does not show the desktop"
    arm_ponto 3
    expect_takeover
    local t0 seen=no back
    t0=$(now_ms)
    wmctrl -k on
    for _ in $(seq 5); do
        xwininfo -id "$TWID" 2>/dev/null | grep -q 'Map State: IsViewable' || { seen=yes; break; }
        sleep 0.02
    done
    until_ok "$RESTORE_LIMIT_MS" "back after the desktop was shown" state
    back=$(($(now_ms) - t0))
    until_ok $((t0 + RESTORE_LIMIT_MS + SCREEN_LAG_MS - $(now_ms))) "back on the screen after the desktop was shown" shown
    until_ok "$(grace_ms)" "the keyboard focus back after the desktop was shown"
    note "desktop shown (window out of sight: $seen), back in $back ms"
    quit_with_sair
}

SITUATIONS="plain workspace workspace_ringing fullscreen maximised minimised overlapping minimised_ringing typing shaded on_top show_desktop"

# ---- one cell -----------------------------------------------------------

CELLS_PASSED=0
CELLS_FAILED=0
CELLS_SKIPPED=0
CELL_LINES=()

# skip_cell <reason>: the situation does not exist on this desktop; the
# cell says so with a — line instead of ✔ or ✘.
skip_cell() {
    echo "SKIP: $*"
    exit 77
}

# run_cell <label> <command...>: runs the command in a subshell of its own
# (what it starts is stopped when it ends, its screenshots and log go to
# $ARTIFACTS/<label>) and prints one line: ✔ with notes, or ✘ with the reason.
run_cell() {
    local label=$1
    shift
    local dir=$ARTIFACTS/$label t0 rc line reason notes
    mkdir -p "$dir"
    # Each cell starts on the first desktop.
    [ "$(current_desktop)" = 0 ] || xdotool set_desktop 0 2>/dev/null
    t0=$(now_ms)
    (
        CELL=$label
        ARTIFACTS=$dir
        PONTO_ERR=$WORK/$label.stderr
        base=${#STARTED[@]}
        trap 'stop_started "$base"' EXIT
        "$@"
    ) >"$dir/cell.log" 2>&1
    rc=$?
    notes=$(sed -n 's/.*NOTE: //p' "$dir/cell.log" | paste -sd '|' | sed 's/|/; /g')
    if [ "$rc" -eq 0 ]; then
        CELLS_PASSED=$((CELLS_PASSED + 1))
        line="✔ $E2E_WM $label ($(($(now_ms) - t0)) ms)${notes:+: $notes}"
        rm -rf "$dir"
    elif [ "$rc" -eq 77 ]; then
        CELLS_SKIPPED=$((CELLS_SKIPPED + 1))
        line="— $E2E_WM $label: $(sed -n 's/^SKIP: //p' "$dir/cell.log" | tail -1)"
        rm -rf "$dir"
    else
        CELLS_FAILED=$((CELLS_FAILED + 1))
        reason=$(sed -n 's/^FAIL \[[^]]*\]: //p' "$dir/cell.log" | tail -1)
        line="✘ $E2E_WM $label: ${reason:-exit status $rc, see $dir/cell.log}${notes:+ ($notes)}"
    fi
    CELL_LINES+=("$line")
    echo "$line"
    # What fail gathered (the program's state, its windows, its errors) and
    # the cell's last steps: on a CI machine the log is all there is.
    if [ "$rc" -ne 0 ] && [ "$rc" -ne 77 ]; then
        sed '/^FAIL \[/,$d' "$dir/cell.log" | tail -8 | sed 's/^/    | /'
        sed -n '/^FAIL \[/,$p' "$dir/cell.log" | tail -n +2 | head -40 | sed 's/^/    /'
    fi
}
