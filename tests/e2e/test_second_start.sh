#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Starting the program while it runs brings the running window forward and
# ends the new copy with status 0, silently: for two copies started at once
# (one stays, with one window), after a kill -9 (the next start runs), over
# a minimised window (back to Normal and active), over the alarm's takeover
# (still maximised and above). A hung copy, or another program on the
# program's name on the session bus, ends the start with status 1 and a line;
# a crowd of idle connections on the bus stalls nothing. Another user can
# neither reach the window nor keep its own copy from running; with no
# session bus the program runs and says so in one line; with the runtime
# folder replaced, one copy still where the bus lives elsewhere.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/backend_x11.sh"

# The session bus with as many descriptors as this shell may have (a
# session's bus raises its own limit to 65,536), the program with the limit a
# desktop session usually gives.
ulimit -Sn "$(ulimit -Hn)"
backend_start
if [ "$(ulimit -Sn)" = unlimited ] || [ "$(ulimit -Sn)" -gt 1024 ]; then
    ulimit -Sn 1024
fi

# The name the running copy owns on the bus for this display.
ponto_name() { local d=${DISPLAY%.*}; echo "io.github.ponto.Ponto.x${d//[^A-Za-z0-9]/_}"; }
# Nothing of the program's is ever left in the runtime folder (the bus and
# the desktop keep theirs there).
# The departure file's lock stays, as a lock file does.
runtime_clean() { ! ls -A "$XDG_RUNTIME_DIR" | grep -v '^ponto-arqtxt\.lock$' | grep -qi ponto; }
mkdir -p "$HOME/ponto"
printf '18:00\r\n' >"$HOME/ponto/arqtxt.doc"

# Every visible window titled "Ponto Eletrônico", whatever process owns it.
all_main_windows() {
    local w
    for w in $(xdotool search --onlyvisible --name . 2>/dev/null); do
        [ "$(window_title "$w")" = "$MAIN_TITLE" ] && echo "$w"
    done
}
main_window_count() { all_main_windows | wc -l; }

# The main windows of one process (xdotool's --pid with --name lists any
# named window).
main_windows_of() {
    local w
    for w in $(all_main_windows); do
        [ "$(xprop -id "$w" _NET_WM_PID 2>/dev/null | sed -n 's/.*= *//p')" = "$1" ] && echo "$w"
    done
}

# one_copy_left <pid>: that copy runs and its window is the only one.
one_copy_left() {
    proc_alive "$1" && [ "$(main_window_count)" = 1 ] && [ -n "$(main_windows_of "$1")" ]
}

# second_start <label>: a start while $PONTO_PID runs ends by itself with
# status 0, writes nothing and shows no window of its own.
second_start() {
    local err=$WORK/second-$1.stderr pid status
    "$PONTO" 2>"$err" &
    pid=$!
    STARTED+=("$pid")
    wait_for 10 "the second start ($1, pid $pid) to end" eval '! proc_alive '"$pid"
    wait "$pid"
    status=$?
    forget_pid "$pid"
    [ "$status" -eq 0 ] || fail "the second start ($1) ended with status $status: $(head -3 "$err")"
    [ ! -s "$err" ] || fail "the second start ($1) wrote to stderr: $(head -3 "$err")"
    log "second start ($1): status 0, silent"
}

kill_ponto() {
    kill -9 "$PONTO_PID" 2>/dev/null
    wait "$PONTO_PID" 2>/dev/null
    forget_pid "$PONTO_PID"
    wait_for 10 "the killed copy's window to go" eval '[ "$(main_window_count)" = 0 ]'
}

# Two copies at once, three times; each survivor is then killed, so the
# later rounds start on the lock and socket a killed copy left.
for round in 1 2 3; do
    "$PONTO" 2>"$WORK/a.stderr" &
    a=$!
    "$PONTO" 2>"$WORK/b.stderr" &
    b=$!
    STARTED+=("$a" "$b")
    wait_for 15 "one of two copies started together ($a, $b) to end" eval '! proc_alive '"$a"' || ! proc_alive '"$b"
    if proc_alive "$a"; then survivor=$a ended=$b; else survivor=$b ended=$a; fi
    wait "$ended"
    status=$?
    forget_pid "$ended"
    [ "$status" -eq 0 ] || fail "round $round: the copy that ended ($ended) has status $status"
    PONTO_PID=$survivor
    wait_main_window 20
    hold_for 3 "round $round: copy $survivor running with the only window" one_copy_left "$survivor"
    for e in "$WORK/a.stderr" "$WORK/b.stderr"; do
        [ ! -s "$e" ] || fail "round $round: a copy wrote to stderr: $(head -3 "$e")"
    done
    log "round $round: $ended ended with status 0, $survivor runs alone"
    bus_has_name "$(ponto_name)" || fail "round $round: copy $survivor does not own $(ponto_name) on the bus"
    kill_ponto
    wait_for 5 "the bus to give up the killed copy's name $(ponto_name)" eval '! bus_has_name "$(ponto_name)"'
    runtime_clean || fail "round $round: the runtime folder holds $(ls -A "$XDG_RUNTIME_DIR")"
done

# Another program of the user owns the name and answers nothing on it: the
# start waits its five seconds, says so and ends with status 1, showing no
# window; once that program is gone a start runs.
# Debian's python3-dbus, whichever python3 comes first on the PATH.
py=
for candidate in python3 /usr/bin/python3; do
    "$candidate" -c 'import dbus' 2>/dev/null && py=$candidate && break
done
if [ -z "$py" ]; then
    log "no python3 with the dbus module (python3-dbus): another program on the name not tried"
else
    squat_out=$WORK/squat.out
    "$py" -c 'import dbus, signal, sys; bus = dbus.SessionBus()
print(bus.request_name(sys.argv[1], dbus.bus.NAME_FLAG_DO_NOT_QUEUE), flush=True); signal.pause()' \
        "$(ponto_name)" >"$squat_out" 2>&1 &
    squat=$!
    STARTED+=("$squat")
    wait_for 10 "another program to own $(ponto_name)" grep -qx 1 "$squat_out"
    start_ponto
    wait_for 15 "the start over a name another program owns to end" eval '! proc_alive "$PONTO_PID"'
    wait "$PONTO_PID"
    status=$?
    forget_pid "$PONTO_PID"
    [ "$status" -eq 1 ] || fail "over a name another program owns the start ended with status $status"
    [ "$(grep -c . "$PONTO_ERR")" = 1 ] && grep -q '^ponto: .*não atendeu ao pedido para vir à frente' "$PONTO_ERR" ||
        fail "over a name another program owns, stderr is not the one line expected: $(cat "$PONTO_ERR")"
    [ "$(main_window_count)" = 0 ] || fail "over a name another program owns, a window was shown"
    kill "$squat"
    wait "$squat" 2>/dev/null
    forget_pid "$squat"
    log "name owned by another program: status 1, and says: $(cat "$PONTO_ERR")"
fi

# Over what the last kill left, a plain start runs.
start_ponto
wait_main_window 20
wait_for 10 "the main window to be the active window" is_active
FIRST=$WID

# The running copy hangs: a start waits its five seconds for an answer, says
# so and ends with status 1, showing nothing; the copy goes on once it runs.
kill -STOP "$PONTO_PID"
err=$WORK/second-hung.stderr
"$PONTO" 2>"$err" &
pid=$!
STARTED+=("$pid")
wait_for 15 "the start over a hung copy to end" eval '! proc_alive '"$pid"
wait "$pid"
status=$?
forget_pid "$pid"
kill -CONT "$PONTO_PID"
[ "$status" -eq 1 ] || fail "the start over a hung copy ended with status $status"
[ "$(grep -c . "$err")" = 1 ] && grep -q '^ponto: .*não atendeu ao pedido para vir à frente' "$err" ||
    fail "over a hung copy stderr is not the one line expected: $(cat "$err")"
hold_for 2 "the copy that hung running with the only window" one_copy_left "$PONTO_PID"
log "hung copy: the start ended with status 1, and says: $(cat "$err")"

# Minimised, with another program's window active: a second start brings it back.
xdotool windowminimize "$WID"
wait_for 10 "the window to be minimised (WM_STATE Iconic)" eval '[ "$(wm_state "$WID")" = Iconic ]'
xmessage -name ponto-e2e-other -geometry 300x100+100+100 other >/dev/null 2>&1 &
STARTED+=("$!")
wait_for 10 "another window to be active" eval 'w=$(xdotool search --classname ponto-e2e-other | head -1); [ -n "$w" ] && is_within "$(active_window)" "$w"'
shot minimised >/dev/null
second_start minimised
wait_for 10 "the window to be Normal again (WM_STATE)" eval '[ "$(wm_state "$WID")" = Normal ]'
wait_for 10 "the window to be active (_NET_ACTIVE_WINDOW)" is_active
hold_for 2 "one window, the same one, still Normal and active" eval \
    '[ "$(all_main_windows)" = "$FIRST" ] && [ "$(wm_state "$WID")" = Normal ] && is_active'
shot restored >/dev/null
check_quiet
log "minimised window: Normal and active after a second start"

# Another program of this user holds 1,100 connections to the session bus
# and sends nothing: the clock still moves every second, a save works, a
# second start still hands over, and the program does not spin (a coarse
# bound on its CPU time, far above an idle program and far below a spinning
# one).
crowd_out=$WORK/crowd.out
python3 "$(dirname "$0")/crowd_socket.py" "$XDG_RUNTIME_DIR/bus" 1100 >"$crowd_out" 2>&1 &
crowd=$!
STARTED+=("$crowd")
wait_for 20 "the crowd to hold its connections" grep -q '^held\|^short' "$crowd_out"
if grep -q '^short' "$crowd_out"; then
    log "the descriptor limit cannot be raised to 1,164 here: the crowd is not tried"
else
    grep -q '^held 1100$' "$crowd_out" || fail "the crowd got only: $(cat "$crowd_out")"
    # utime and stime, in clock ticks: fields 14 and 15, after the name's ')'.
    cpu_ticks() { awk '{ s = $0; sub(/^.*\) /, "", s); split(s, f, " "); print f[12] + f[13] }' "/proc/$1/stat"; }
    cpu_start=$(cpu_ticks "$PONTO_PID")
    wall_start=$(now_ms)
    read -r cx cy _ _ < <(client_geometry "$WID") || fail "xwininfo on window $WID"
    rm -f "$WORK/clock.md5"
    clock_moved "$cx" "$cy"
    for second in 1 2 3; do
        wait_for 2 "the clock to move (second $second with the crowd)" clock_moved "$cx" "$cy"
    done
    # 23:59, so that the alarm it arms does not go off during the test.
    click_client "$WID" 84 130
    backend_key Home
    backend_type 2359
    press_ok "$WID"
    wait_for 10 "~/ponto/arqtxt.doc to hold '23:59' CR LF with the crowd on the socket" saved_is '23:59\r\n'
    xdotool windowactivate "$(xdotool search --classname ponto-e2e-other | head -1)" 2>/dev/null
    wait_for 10 "another window to be active" eval '! is_active'
    second_start crowded
    wait_for 10 "the window to be active after a second start with the crowd on the socket" is_active
    sleep 1
    used=$(($(cpu_ticks "$PONTO_PID") - cpu_start))
    wall=$(($(now_ms) - wall_start))
    awk -v t="$used" -v hz="$(getconf CLK_TCK)" -v ms="$wall" 'BEGIN { exit !(t / hz < 0.05 * ms / 1000) }' ||
        fail "with the crowd on the socket ponto used $used CPU ticks in $wall ms"
    check_quiet
    log "1,100 connections held: clock moving, saved, handed over, $used CPU ticks in $wall ms"
    # The takeover below starts from the file's 18:00.
    printf '18:00\r\n' >"$HOME/ponto/arqtxt.doc"
fi
kill "$crowd"
wait "$crowd" 2>/dev/null
forget_pid "$crowd"

# Another user's copy is not this one's: on its own session bus it runs,
# with its own window, and this one goes on; on this user's bus it is let in
# neither to call this window forward nor to take the name. Only root can
# start a program as someone else. The other user runs a copy of the program
# from a folder it may read: the checkout and $TMPDIR may be closed to it
# (under /root, say).
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null; then
    other=$(mktemp -d /tmp/ponto-e2e-other.XXXXXX)
    chmod 755 "$other"
    install -m 755 "$PONTO" "$other/ponto"
    mkdir -p "$other/home/ponto" "$other/run"
    printf '18:00\r\n' >"$other/home/ponto/arqtxt.doc"
    chmod 700 "$other/run"
    chown -R nobody:nogroup "$other/home" "$other/run"
    as_other() {
        setpriv --reuid=nobody --regid=nogroup --clear-groups \
            env HOME="$other/home" XDG_RUNTIME_DIR="$other/run" XDG_CONFIG_HOME="$other/home/.config" "$@"
    }
    as_other dbus-send --session --print-reply --dest="$(ponto_name)" /io/github/ponto/Ponto \
        io.github.ponto.Ponto.ComeForward >"$WORK/other-call.out" 2>&1 &&
        fail "another user called this window forward on this user's bus: $(cat "$WORK/other-call.out")"
    log "another user on this user's bus: $(head -1 "$WORK/other-call.out")"
    as_other env -u DBUS_SESSION_BUS_ADDRESS dbus-run-session -- "$other/ponto" 2>"$WORK/other.stderr" &
    opid=$!
    STARTED+=("$opid")
    wait_for 20 "a window of the other user's copy, or its end" eval \
        '[ "$(main_window_count)" = 2 ] || ! proc_alive '"$opid"
    if ! proc_alive "$opid"; then
        wait "$opid"
        status=$?
        forget_pid "$opid"
        rm -rf "$other"
        fail "another user's copy ended with status $status; its stderr: $(head -5 "$WORK/other.stderr")"
    fi
    hold_for 2 "both users' copies running, two windows" eval \
        'proc_alive '"$opid"' && proc_alive "$PONTO_PID" && [ "$(main_window_count)" = 2 ]'
    ! grep -q '^ponto: ' "$WORK/other.stderr" || fail "another user's copy says: $(grep '^ponto: ' "$WORK/other.stderr")"
    # Its copy runs under dbus-run-session, which ends with it.
    for w in $(all_main_windows); do
        p=$(xprop -id "$w" _NET_WM_PID 2>/dev/null | sed -n 's/.*= *//p')
        [ -n "$p" ] && [ "$p" != "$PONTO_PID" ] && kill "$p"
    done
    wait "$opid" 2>/dev/null
    forget_pid "$opid"
    wait_for 10 "the other user's window to go" eval '[ "$(main_window_count)" = 1 ]'
    rm -rf "$other"
    log "another user's copy ran beside this one, on its own bus"
else
    log "not root: another user's copy not tried"
fi

# The takeover: armed at 17:59:5x for 18:00, then started again.
kill_ponto
start_ponto '@2026-12-22 17:59:52'
wait_main_window 20
wait_for 10 "the main window to be the active window" is_active
press_ok "$WID"
wait_for 30 "the window to go maximised and above (_NET_WM_STATE)" is_taken_over
TWID=$(taken_over_window)
second_start takeover
hold_for 3 "the only window still maximised and above" eval \
    'is_taken_over && [ "$(main_window_count)" = 1 ]'
shot takeover >/dev/null
log "taken over: still maximised and above after a second start"
click_client "$(taken_over_window)" $((580 + 80)) $((580 + 12))
wait_exit 10
[ "$PONTO_STATUS" -eq 0 ] || fail "ponto ended with status $PONTO_STATUS after 'Sair'"
! bus_has_name "$(ponto_name)" || fail "'Sair' left $(ponto_name) owned on the bus"
runtime_clean || fail "'Sair' left $(ls -A "$XDG_RUNTIME_DIR" | tr '\n' ' ')"

# No session bus: none named and none in the runtime folder, or one named
# whose daemon was killed. The program runs and says so in one line. Qt's own
# start-up may complain about the runtime folder first, as it would for any
# program of it; those lines are its, not the guard's.
mkdir -m 700 "$WORK/run-without-bus"
dead=$WORK/dead-bus
mkdir -m 700 "$dead"
dbus-daemon --session --nofork --nopidfile --address="unix:path=$dead/bus" >/dev/null 2>&1 &
dead_pid=$!
wait_for 10 "a bus at $dead/bus" test -S "$dead/bus"
kill -9 "$dead_pid"
wait "$dead_pid" 2>/dev/null
for how in unset dead; do
    if [ "$how" = unset ]; then
        env -u DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR="$WORK/run-without-bus" "$PONTO" 2>"$PONTO_ERR" &
    else
        DBUS_SESSION_BUS_ADDRESS=unix:path=$dead/bus "$PONTO" 2>"$PONTO_ERR" &
    fi
    PONTO_PID=$!
    STARTED+=("$PONTO_PID")
    wait_main_window 20
    sleep 1
    ours=$(grep -v '^QStandardPaths: ' "$PONTO_ERR")
    [ "$(grep -c . <<<"$ours")" = 1 ] && grep -q '^ponto: .*não é possível saber se o Ponto Eletrônico já está aberto' <<<"$ours" ||
        fail "with the bus $how stderr is not the one line expected: $(cat "$PONTO_ERR")"
    log "session bus $how: runs, and says: $ours"
    kill_ponto
done

# The runtime folder replaced while the program runs (mv, then a new empty
# one). Where the bus lives in it, as a systemd session's does, the bus is
# gone for every program: a start runs its own window and says so in one line.
# Where it lives elsewhere, as dbus-launch's does, one copy still.
start_ponto
wait_main_window 20
mv "$XDG_RUNTIME_DIR" "$WORK/run-moved"
mkdir -m 700 "$XDG_RUNTIME_DIR"
"$PONTO" 2>"$WORK/replaced.stderr" &
rpid=$!
STARTED+=("$rpid")
wait_for 20 "a window of the start after the runtime folder was replaced" eval '[ "$(main_window_count)" = 2 ]'
grep -q '^ponto: não há barramento de sessão' "$WORK/replaced.stderr" ||
    fail "with the runtime folder replaced, the start says: $(cat "$WORK/replaced.stderr")"
kill "$rpid"
wait "$rpid" 2>/dev/null
forget_pid "$rpid"
rm -rf "$XDG_RUNTIME_DIR" # the replacement, with what the program put there
mv "$WORK/run-moved" "$XDG_RUNTIME_DIR"
log "runtime folder replaced, the bus in it: a second window, and it says: $(cat "$WORK/replaced.stderr")"
kill_ponto
elsewhere=$WORK/bus-elsewhere
mkdir -m 700 "$elsewhere"
dbus-daemon --session --nofork --nopidfile --address="unix:path=$elsewhere/bus" >/dev/null 2>&1 &
STARTED+=("$!")
wait_for 10 "a bus at $elsewhere/bus" test -S "$elsewhere/bus"
session_bus=$DBUS_SESSION_BUS_ADDRESS
export DBUS_SESSION_BUS_ADDRESS=unix:path=$elsewhere/bus
start_ponto
wait_main_window 20
mv "$XDG_RUNTIME_DIR" "$WORK/run-moved"
mkdir -m 700 "$XDG_RUNTIME_DIR"
second_start "runtime folder replaced"
hold_for 2 "one copy, with the only window" one_copy_left "$PONTO_PID"
kill_ponto
rm -rf "$XDG_RUNTIME_DIR" # the replacement, with what the program put there
mv "$WORK/run-moved" "$XDG_RUNTIME_DIR"
export DBUS_SESSION_BUS_ADDRESS=$session_bus
log "runtime folder replaced, the bus elsewhere: one copy"

# With no window manager, on a display of its own: the window under another
# one comes over it with the focus, at its own size (only the takeover
# covers the screen).
start_x
start_ponto
wait_main_window 20
xlogo -geometry 1280x1024+0+0 >/dev/null 2>&1 &
STARTED+=("$!")
wait_for 10 "another window mapped over it" eval '[ -n "$(xdotool search --onlyvisible --classname xlogo 2>/dev/null)" ]'
# Its top-level window, a child of the root (the search finds an inner one).
LOGO=$(xwininfo -root -children | awk '/\("xlogo" "XLogo"\)/ { print $1; exit }')
# xwininfo lists the root's children from the top of the stack down.
stacked_above() { # stacked_above <wid> <other wid>
    local a b w n=0 pa=0 pb=0
    a=$(wid_num "$1") b=$(wid_num "$2")
    for w in $(xwininfo -root -children | awk '$1 ~ /^0x/ { print $1 }'); do
        n=$((n + 1))
        w=$(wid_num "$w")
        [ "$w" = "$a" ] && pa=$n
        [ "$w" = "$b" ] && pb=$n
    done
    [ "$pa" -gt 0 ] && [ "$pb" -gt 0 ] && [ "$pa" -lt "$pb" ]
}
stacked_above "$LOGO" "$WID" || fail "xlogo did not go over the window"
second_start "no window manager"
wait_for 5 "the window over the other one" stacked_above "$WID" "$LOGO"
wait_for 5 "the keyboard focus in the window" has_input_focus
read -r _ _ cw ch < <(client_geometry "$WID") || fail "xwininfo on window $WID"
[ "$cw"x"$ch" = 376x194 ] || fail "the window is ${cw}x$ch after a second start, not 376x194"
check_quiet
log "no window manager: raised with the focus, at its own size"
log "PASS"
