# SPDX-License-Identifier: MIT
# An X server and a window manager on it, ready to manage windows: for the
# desktop tests (through lib.sh) and the bench alike. The sourcing script
# provides log <text>, fail <text>, WORK (a folder for the logs), HOME and
# XDG_CONFIG_HOME (where window managers read their settings), E2E_NAME, and
# track_pid <pid> / untrack_pid <pid> (what it stops on exit).

# A zombie still answers kill -0; only a running process counts.
proc_alive() {
    local state
    state=$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null) || return 1
    [ -n "$state" ] && [ "$state" != Z ]
}

# wait_for <timeout-seconds> <description> <command...>: polls the command
# every 100 ms until it succeeds; fails the test with the description.
wait_for() {
    local timeout=$1 what=$2
    shift 2
    local deadline=$(($(date +%s%N) + ${timeout%.*} * 1000000000))
    while ! "$@" >/dev/null 2>&1; do
        if [ "$(date +%s%N)" -gt "$deadline" ]; then
            fail "timed out after ${timeout}s waiting for: $what"
        fi
        sleep 0.1
    done
}

x_answers() { xdpyinfo -display "$1" >/dev/null 2>&1; }

# The first key xdotool sends on a server comes from its XTEST keyboard, not
# the keyboard the server started with: the server switches keyboards and
# tells every client the keyboard map changed. A window manager then drops
# and takes again all its key grabs (openbox logs "Keyboard map changed.
# Reloading keyboard bindings."), and a shortcut sent at that moment slips
# between the two: F4 of an Alt+F4 reached the program's window with Alt
# held, and openbox never closed it. One Shift pressed here, with no window
# manager yet and no window to receive it, makes that switch; xdotool returns
# once the server has done it (it closes its connection with a round trip),
# so the window manager starts with its grabs on the keyboard that stays.
take_synthetic_keyboard() { xdotool key shift; }

# x_holds_display <pid> <n>: that process listens on the abstract socket
# of display :n, which is where clients here connect first.
x_holds_display() {
    local inode fd
    for inode in $(awk -v p="@/tmp/.X11-unix/X$2" '$8 == p && $4 == "00010000" { print $7 }' /proc/net/unix 2>/dev/null); do
        for fd in /proc/"$1"/fd/*; do
            [ "$(readlink "$fd" 2>/dev/null)" = "socket:[$inode]" ] && return 0
        done
    done
    return 1
}

# x_on_free_display <log> <server> <arguments...>: the X server on a display
# it picks itself, which it puts in X_FOUND once the server says it is ready
# to take clients, its pid in X_PID (a lock file in a /tmp shared with other
# namespaces' servers may name another one, or be gone). -displayfd: the server takes the first number whose
# sockets it can bind, the abstract one too, and writes it to that
# descriptor when ready; so the number is always that of the server started
# here. A number that only looks free must never be taken: a server of
# another root that shares this network shows nothing but its abstract
# socket (no lock file, no socket file here); a server started on that
# number fails to bind it and dies slowly, its lock file naming it, while
# xdpyinfo on that number gets its answer from the other server, and the
# test then drives another session (test_foreign_display.sh). A number is
# taken only once the server started here holds its abstract socket: on a
# Debian 13 root sharing the network of a busy machine, Xephyr wrote :95
# and ended with "Cannot establish any listening sockets", and the cell
# drove another test's program on :95. Such a start is tried again, three
# times in all. -noreset: without it a server started alongside others
# sometimes went away right after answering.
x_on_free_display() {
    local log=$1 pid n="" try
    shift
    for try in 1 2 3; do
        : >"$log.display"
        "$1" -displayfd 3 "${@:2}" -nolisten tcp -noreset 3>"$log.display" >"$log" 2>&1 &
        pid=$!
        n=""
        for _ in $(seq 300); do
            proc_alive "$pid" || break
            # Written whole, newline last, once the server is up.
            if read -r n <"$log.display" && [[ $n =~ ^[0-9]+$ ]]; then
                break
            fi
            n=""
            sleep 0.1
        done
        if [ -n "$n" ] && x_holds_display "$pid" "$n"; then
            track_pid "$pid"
            X_PID=$pid
            X_FOUND=:$n
            return 0
        fi
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
        # Ended or silent: another start would do the same.
        [ -n "$n" ] || return 1
        log "$1 named :$n but does not hold its socket (start $try of 3)"
    done
    return 1
}

# leave_for_namespaces <uid>: what a script checks and leaves behind before it
# re-runs itself in namespaces of its own as that user id.
leave_for_namespaces() {
    local uid=$1
    command -v unshare >/dev/null || fail "unshare (util-linux) not found"
    # Some containers forbid user namespaces (seccomp, AppArmor): there the
    # check cannot run at all, which is a skip (77), not a failure.
    if ! unshare --user --map-user="$uid" --map-group="$uid" --mount --net --pid --fork true 2>"$WORK/unshare.err"; then
        echo "SKIP [$E2E_NAME]: no user, mount, network and pid namespaces here: $(head -c 200 "$WORK/unshare.err")" >&2
        exit 77
    fi
    # The run inside makes its own work directory; this one goes now, as
    # exec skips the exit trap.
    rm -rf "$WORK"
    trap - EXIT
}

# x_enter_namespaces <uid> <the script's arguments...>: from here on the
# script runs in namespaces of its own, as that user id: user, mount (a
# private /tmp/.X11-unix), network (private abstract sockets) and pid
# (whatever it started ends with it), so no X server of another session is
# seen and none started here is seen outside. That needs no root: an
# ordinary user gets the same. Outside, it re-runs the script there and
# never returns; the run inside carries on.
x_enter_namespaces() {
    local uid=$1
    shift
    [ -z "${E2E_X_INSIDE:-}" ] || return 0
    leave_for_namespaces "$uid"
    # Caps are kept only for the mount; the tests run without them.
    exec unshare --user --map-user="$uid" --map-group="$uid" --keep-caps \
        --mount --net --pid --fork --mount-proc --kill-child=KILL \
        env E2E_X_INSIDE=1 bash -c '
            mkdir -p /tmp/.X11-unix 2>/dev/null
            mount -t tmpfs -o mode=1777 x11-own /tmp/.X11-unix || exit 2
            exec setpriv --inh-caps=-all --ambient-caps=-all bash "$@"' x-setup "$(readlink -f "$0")" "$@"
}

# randr_geometry <WxH>: as xrandr --setmonitor takes it, at 96 dots an inch.
randr_geometry() {
    local w=${1%x*} h=${1#*x}
    echo "$w/$((w * 254 / 960))x$h/$((h * 254 / 960))"
}

# start_x [WxH | WxH+WxH | WxH,WxH | WxH/WxH]: an Xvfb (1280x1024 unless told). WxH,WxH:
# two RandR monitors side by side on one Xvfb screen, as a laptop with a
# second display has them. WxH+WxH: two
# heads side by side, the first at the origin, joined as Xorg's Xinerama
# joins them: one root over both, the heads told by XINERAMA, and no RandR
# (Xorg turns it off with Xinerama; window managers that read the monitors
# from RandR find none). Xvfb lays every screen at the origin, so the two
# heads are an Xephyr's, drawn in an Xvfb of their joint size.
#
# Two sizes with a slash (WxH/WxH): two X screens, :N.0 and :N.1, each its
# own root, as a server with a screen per graphics card has them; DISPLAY
# names the first.
#
# One key is pressed before any window manager runs (see
# take_synthetic_keyboard).
start_x() {
    local size=${1:-1280x1024}
    if [[ $size == */* ]]; then
        x_on_free_display "$WORK/xvfb.log" Xvfb -screen 0 "${size%/*}x24" -screen 1 "${size#*/}x24" ||
            fail "Xvfb did not come up (log: $(tail -3 "$WORK/xvfb.log" | tr '\n' ' '))"
    elif [[ $size == *+* ]]; then
        local first=${size%+*} second=${size#*+}
        local width=$((${first%x*} + ${second%x*})) height=$((${first#*x} > ${second#*x} ? ${first#*x} : ${second#*x}))
        x_on_free_display "$WORK/xvfb-host.log" Xvfb -screen 0 "${width}x${height}x24" ||
            fail "Xvfb did not come up (log: $(tail -3 "$WORK/xvfb-host.log" | tr '\n' ' '))"
        DISPLAY=$X_FOUND x_on_free_display "$WORK/xvfb.log" Xephyr +xinerama -extension RANDR -no-host-grab \
            -screen "$first" -origin "${first%x*},0" -screen "$second" ||
            fail "Xephyr did not come up (log: $(tail -3 "$WORK/xvfb.log" | tr '\n' ' '))"
    elif [[ $size == *,* ]]; then
        local first=${size%,*} second=${size#*,}
        local width=$((${first%x*} + ${second%x*})) height=$((${first#*x} > ${second#*x} ? ${first#*x} : ${second#*x}))
        x_on_free_display "$WORK/xvfb.log" Xvfb -screen 0 "${width}x${height}x24" ||
            fail "Xvfb did not come up (log: $(tail -3 "$WORK/xvfb.log" | tr '\n' ' '))"
        # The first monitor takes the place of the one Xvfb's output has
        # (Xvfb 21.1.7 names it "screen": the name is asked, not assumed).
        local output
        output=$(DISPLAY=$X_FOUND xrandr 2>/dev/null | awk '$2 == "connected" { print $1; exit }')
        DISPLAY=$X_FOUND xrandr --setmonitor left "$(randr_geometry "$first")+0+0" "${output:-none}" >"$WORK/xrandr.log" 2>&1 &&
            DISPLAY=$X_FOUND xrandr --setmonitor right "$(randr_geometry "$second")+${first%x*}+0" none >>"$WORK/xrandr.log" 2>&1 ||
            fail "the two RandR monitors $first and $second could not be set: $(tr '\n' ' ' <"$WORK/xrandr.log")"
    else
        x_on_free_display "$WORK/xvfb.log" Xvfb -screen 0 "${size}x24" ||
            fail "Xvfb did not come up (log: $(tail -3 "$WORK/xvfb.log" | tr '\n' ' '))"
    fi
    export DISPLAY=$X_FOUND
    take_synthetic_keyboard
    log "X server $size on $DISPLAY"
}

# The window managers start_wm knows.
E2E_WMS="openbox xfwm4 metacity mutter kwin_x11 marco fluxbox icewm muffin awesome i3 spectrwm"

# Settings files a window manager reads at start, so every one offers four
# desktops in one row.
wm_config() {
    case $1 in
    kwin_x11)
        mkdir -p "$XDG_CONFIG_HOME"
        printf '[Desktops]\nNumber=4\nRows=1\n' >"$XDG_CONFIG_HOME/kwinrc"
        ;;
    fluxbox)
        # Its style's wallpaper goes through fbsetbg, which finds no setter
        # here and says so in a window of its own.
        mkdir -p "$HOME/.fluxbox"
        printf 'background: none\n' >"$HOME/.fluxbox/overlay"
        printf 'session.styleOverlay: %s\n' "$HOME/.fluxbox/overlay" >"$HOME/.fluxbox/init"
        ;;
    i3)
        # The packaged configuration starts a set-up wizard, a bar and
        # applets: i3's own defaults otherwise.
        mkdir -p "$XDG_CONFIG_HOME/i3"
        printf 'font pango:monospace 8\n' >"$XDG_CONFIG_HOME/i3/config"
        ;;
    bspwm)
        # Without a start file it offers no desktop at all.
        mkdir -p "$XDG_CONFIG_HOME/bspwm"
        printf '#!/bin/sh\nbspc monitor -d 1 2 3 4\n' >"$XDG_CONFIG_HOME/bspwm/bspwmrc"
        chmod +x "$XDG_CONFIG_HOME/bspwm/bspwmrc"
        ;;
    twm)
        # By default it asks the user to place each new window, holding the
        # server meanwhile; and its default font ("variable") is not here.
        printf 'RandomPlacement\nUsePPosition "on"\nTitleFont "fixed"\nMenuFont "fixed"\nIconFont "fixed"\nResizeFont "fixed"\nIconManagerFont "fixed"\n' >"$HOME/.twmrc"
        ;;
    esac
}

wm_command() {
    case $1 in
    openbox) echo openbox --sm-disable ;;
    xfwm4) echo xfwm4 --replace ;;
    metacity) echo metacity --replace --sm-disable ;;
    mutter) echo env LIBGL_ALWAYS_SOFTWARE=1 mutter --x11 --replace --sm-disable ;;
    kwin_x11) echo env QT_XCB_GL_INTEGRATION=none LIBGL_ALWAYS_SOFTWARE=1 kwin_x11 --replace ;;
    marco) echo marco --replace --sm-disable ;;
    fluxbox) echo fluxbox ;;
    icewm) echo icewm ;;
    muffin) echo env LIBGL_ALWAYS_SOFTWARE=1 muffin --x11 --replace --sm-disable ;;
    awesome) echo awesome ;;
    i3) echo i3 -c "$XDG_CONFIG_HOME/i3/config" ;;
    spectrwm) echo spectrwm ;;
    # Tried, not in the matrix (see the README's desktop table).
    jwm | pekwm | wmaker | bspwm | herbstluftwm) echo "$1" ;;
    # Tried too, by hand (README): the GTK desktops' own, the classic
    # stacking ones, and those with few or no desktop hints. Debian's fvwm
    # package is fvwm 2 (the "fvwm" command is fvwm3's).
    budgie-wm) echo env LIBGL_ALWAYS_SOFTWARE=1 budgie-wm --x11 --replace --sm-disable ;;
    fvwm) echo fvwm2 ;;
    evilwm) echo evilwm -fn fixed ;;
    fvwm3 | twm | ctwm | mwm | blackbox | sawfish | afterstep | cwm | matchbox-window-manager | dwm | notion | ratpoison | xmonad) echo "$1" ;;
    # The standard profile: the default one starts a set-up wizard.
    enlightenment) echo enlightenment_start -profile standard ;;
    *) return 1 ;;
    esac
}

# wm_lacks <iconify|overlap|maximise|desktops|ewmh|heads|screens|monitors>: what the window
# manager E2E_WM does not do at all (a tiling one lays windows side by side;
# i3 and spectrwm minimise on no client's request; i3 4.24 lists the
# MAXIMIZED states only to tell a tile's full height or width, and maximises
# on no request; dwm and notion name themselves in EWMH but tell no desktops;
# twm, mwm, ratpoison and xmonad speak no EWMH at all), so the situations
# that need it do not exist there. heads: two Xinerama heads without RandR
# (start_x), where kwin_x11 5.27 shows no window at all, i3 and spectrwm make
# one tile over both heads, and awesome 4.3 drops "above" from the
# fullscreen window. screens: a second X screen (start_x), where kwin_x11
# 5.27 started there named itself on no root within 30 s, marco 1.26 manages
# both and aborts at the first window mapped on the second
# (meta_frames_manage_window), and spectrwm 3.4 manages both but left another
# program's window there at its own size, and no click or activation gave it
# the focus.
# monitors: the window moved onto the right-hand one of
# two RandR monitors that no output drives (start_x): kwin_x11 5.27, mutter
# 43 and muffin 5.6 maximised it over both, awesome 4.3 on the left-hand
# one, xfwm4 4.18 took no move there (the program's or a pager's), nor do
# i3 and spectrwm move a tile so.
wm_lacks() {
    case "$E2E_WM:$1" in
    i3:iconify | i3:overlap | i3:maximise | spectrwm:iconify | spectrwm:overlap | bspwm:iconify | bspwm:overlap | herbstluftwm:overlap) return 0 ;;
    dwm:overlap | dwm:iconify | xmonad:overlap | xmonad:iconify | ratpoison:overlap | ratpoison:iconify | notion:overlap | notion:iconify) return 0 ;;
    dwm:desktops | notion:desktops) return 0 ;;
    twm:ewmh | mwm:ewmh | ratpoison:ewmh | xmonad:ewmh) return 0 ;;
    kwin_x11:heads | i3:heads | spectrwm:heads | awesome:heads) return 0 ;;
    kwin_x11:screens | marco:screens | spectrwm:screens) return 0 ;;
    kwin_x11:monitors | mutter:monitors | muffin:monitors | awesome:monitors | xfwm4:monitors | i3:monitors | spectrwm:monitors) return 0 ;;
    esac
    return 1
}

# EWMH says a window manager is running once _NET_SUPPORTING_WM_CHECK names
# a window that names itself and carries _NET_WM_NAME (Window Maker 0.95
# gives it no name); the desktops it offers come a little later on some.
ewmh_ready() {
    local check self
    check=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | sed -n 's/.*# *//p')
    [ -n "$check" ] || return 1
    self=$(xprop -id "$check" _NET_SUPPORTING_WM_CHECK 2>/dev/null | sed -n 's/.*# *//p')
    [ "$self" = "$check" ] &&
        { xprop -id "$check" _NET_WM_NAME 2>/dev/null | grep -q '=' || [ "$E2E_WM" = wmaker ]; } &&
        { wm_lacks desktops || xprop -root _NET_NUMBER_OF_DESKTOPS 2>/dev/null | grep -q '=' || no_ewmh_desktops; }
}

# Enlightenment 0.25 lists none of the EWMH desktop properties among those it
# supports, and sets none.
no_ewmh_desktops() { xprop -root _NET_SUPPORTED 2>/dev/null | grep -q = && ! wm_supports _NET_NUMBER_OF_DESKTOPS; }

desktop_count() { xprop -root _NET_NUMBER_OF_DESKTOPS 2>/dev/null | sed -n 's/.*= *//p'; }

# A window manager that starts with a single desktop (Window Maker) is asked
# for four, as a user would add them: the workspace cell needs another. One
# that makes its desktops as they are first shown (i3) lets the request pass.
more_desktops() {
    [ "$(desktop_count)" -lt 2 ] 2>/dev/null && wm_supports _NET_NUMBER_OF_DESKTOPS || return 0
    wmctrl -n 4 2>/dev/null
    for _ in $(seq 20); do
        [ "$(desktop_count)" -lt 4 ] || return 0
        sleep 0.1
    done
}

# Without EWMH nothing on the root tells: the probe window that start_wm
# maps must get its WM_STATE, which only a window manager gives.
wm_ready() {
    wm_lacks ewmh || ewmh_ready || return 1
    # openbox sets its own mark last.
    [ "$E2E_WM" != openbox ] || xprop -root _OB_VERSION 2>/dev/null | grep -q '='
}

# wm_supports <atom>: the window manager lists it in _NET_SUPPORTED.
wm_supports() { xprop -root _NET_SUPPORTED 2>/dev/null | grep -qw -- "$1"; }

# Managed: the window manager has put it in the normal state and drawn it
# (its frame told, where the window manager tells frames: i3 and pekwm do
# not). mutter 48 draws frames in a client of its own (mutter-x11-frames),
# whose frame window carries the probe's title too: every window of that
# title is looked at.
probe_managed() {
    local w
    for w in $(xdotool search --onlyvisible --name '^ponto-e2e-probe$' 2>/dev/null); do
        xprop -id "$w" WM_STATE 2>/dev/null | grep -q 'state: Normal' &&
            { xprop -id "$w" _NET_FRAME_EXTENTS 2>/dev/null | grep -q '=' || ! wm_supports _NET_FRAME_EXTENTS; } &&
            return 0
    done
    return 1
}

# Whether the window manager says so in _NET_WM_STATE when it keeps a
# window on top: pekwm 0.1.18 keeps the probe above the others when asked but
# never lists _NET_WM_STATE_ABOVE (it does for a fullscreen window, which it
# stacks higher still). Exports E2E_ABOVE_PUBLISHED=yes or no; yes where no
# "above" is offered at all, as there is nothing to publish.
probe_above_published() {
    local w
    export E2E_ABOVE_PUBLISHED=yes
    wm_supports _NET_WM_STATE_ABOVE || return 0
    for w in $(xdotool search --onlyvisible --name '^ponto-e2e-probe$' 2>/dev/null); do
        wmctrl -i -r "$w" -b add,above 2>/dev/null
    done
    for _ in $(seq 20); do
        for w in $(xdotool search --onlyvisible --name '^ponto-e2e-probe$' 2>/dev/null); do
            xprop -id "$w" _NET_WM_STATE 2>/dev/null | grep -q _NET_WM_STATE_ABOVE && return 0
        done
        sleep 0.1
    done
    E2E_ABOVE_PUBLISHED=no
}

# wm_companion <wm>: prints "<program> <bus name>", the program of that
# desktop's session the window manager cannot do without, and the session
# bus name that tells it is up; fails where there is none. budgie-wm 10.7
# asks budgie-daemon's window switcher to stop at every workspace switch,
# without looking whether there is one: alone on the bus, it crashes
# (SIGSEGV) at the first switch, whoever asks for it.
wm_companion() {
    case $1 in
    budgie-wm) echo budgie-daemon org.budgie_desktop.TabSwitcher ;;
    *) return 1 ;;
    esac
}

bus_has_name() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner "string:$1" 2>/dev/null | grep -q 'boolean true'
}

# launch_wm <name>: the window manager started, its settings written first;
# not waited for. Sets WM_PID.
launch_wm() {
    local cmd
    cmd=$(wm_command "$1") || fail "unknown window manager '$1' (known: $E2E_WMS)"
    wm_config "$1"
    $cmd >"$WORK/wm-$1.log" 2>&1 &
    WM_PID=$!
    track_pid "$WM_PID"
}

# start_wm [name]: the window manager E2E_WM (openbox unless told), ready
# to manage windows. Its companion, if any, comes first and is on the
# session bus (start_bus) before it starts, so it finds it there.
start_wm() {
    local wm=${1:-$E2E_WM} companion name
    E2E_WM=$wm
    wm_command "$wm" >/dev/null || fail "unknown window manager '$wm' (known: $E2E_WMS)"
    if read -r companion name < <(wm_companion "$wm"); then
        [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || fail "$wm needs $companion on a session bus, and there is none"
        $companion >"$WORK/$companion.log" 2>&1 &
        track_pid "$!"
        wait_for 15 "$companion to take $name on the session bus" bus_has_name "$name"
    fi
    launch_wm "$wm"
    wait_for 30 "$wm to announce itself on the root window (_NET_SUPPORTING_WM_CHECK, _NET_NUMBER_OF_DESKTOPS)" wm_ready
    more_desktops
    # A window manager may set those before its main loop runs, and a window
    # mapped in between may never be managed (seen with openbox: unmapped for
    # over a minute, openbox idle). A probe window that gets its frame shows
    # it is really managing; a probe that does not is replaced by a fresh one.
    local attempt probe i
    for attempt in 1 2 3 4 5 6 7 8; do
        xmessage -title ponto-e2e-probe -timeout 60 probe >"$WORK/probe.log" 2>&1 &
        probe=$!
        track_pid "$probe"
        for i in $(seq 30); do
            probe_managed && break
            sleep 0.1
        done
        [ "$i" -ge 30 ] || probe_above_published
        kill "$probe" 2>/dev/null
        wait "$probe" 2>/dev/null
        untrack_pid "$probe"
        if [ "$i" -lt 30 ]; then
            [ "$attempt" = 1 ] || log "$wm framed probe window number $attempt"
            wait_for 10 "the probe window to go" eval '[ -z "$(xdotool search --name "^ponto-e2e-probe$" 2>/dev/null)" ]'
            log "$wm ready: $(desktop_count) desktops"
            return 0
        fi
    done
    proc_alive "$WM_PID" || fail "$wm ended while starting (log: $(tail -3 "$WORK/wm-$wm.log" | tr '\n' ' '))"
    fail "$wm framed none of $attempt probe windows"
}

# start_wm_second_screen: the window manager E2E_WM on the display's second
# X screen too. One that manages every screen (xfwm4) has named itself on
# that root within 3 s of its start; one that manages only its own (openbox,
# mutter) is started again there, as such a session starts one per screen.
# WM_PID stays the first one's; WM2_PID names the second, if any.
start_wm_second_screen() {
    local first=$DISPLAY first_pid=$WM_PID i
    WM2_PID=""
    DISPLAY=${first%.*}.1
    for i in $(seq 30); do
        wm_ready && break
        sleep 0.1
    done
    if [ "$i" -ge 30 ]; then
        start_wm "$E2E_WM"
        WM2_PID=$WM_PID
    fi
    DISPLAY=$first WM_PID=$first_pid
}
