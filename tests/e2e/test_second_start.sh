#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Starting the program while it runs brings the running window forward and
# ends the new copy with status 0, silently: for two copies started at once
# (one stays, with one window), after a kill -9 (the next start runs), over
# a minimised window (back to Normal and active), over the alarm's takeover
# (still maximised and above). Whatever lies at the lock's name with no copy
# holding it is taken over; a crowd of idle connections on the socket stalls
# nothing. Another user's copy runs beside it, and with no runtime folder at
# all the program runs and says so in one line.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/backend_x11.sh"

# The limit a desktop session usually gives, whatever this shell was given.
if [ "$(ulimit -Sn)" = unlimited ] || [ "$(ulimit -Sn)" -gt 1024 ]; then
    ulimit -Sn 1024
fi

backend_start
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
    kill_ponto
    [ -e "$XDG_RUNTIME_DIR/ponto.lock" ] && [ -S "$XDG_RUNTIME_DIR/ponto.socket" ] ||
        fail "round $round: the killed copy left no lock and socket ($(ls "$XDG_RUNTIME_DIR"))"
done

# Whatever lies at the lock's name with no live copy holding it is taken
# over at once: a link planted there (removed, not followed: its target keeps
# its bytes, mode and times), an empty or garbage file, one written by a copy
# on another host naming a live process.
target=$WORK/planted-target
printf 'keep\n' >"$target"
chmod 640 "$target"
target_stat() { stat -c '%i %a %s %y %z' "$target"; }
target_before=$(target_stat)
lock=$XDG_RUNTIME_DIR/ponto.lock
for kind in link empty garbage foreign-host; do
    rm -f "$lock"
    case $kind in
    link) ln -s "$target" "$lock" ;;
    empty) : >"$lock" ;;
    garbage) printf '\001\377 no lock\n\n9999999999\n' >"$lock" ;;
    foreign-host) printf '%s\nponto\nanother-host\n' "$$" >"$lock" ;;
    esac
    log "a start over a lock that is $kind"
    start_ponto
    wait_main_window 20
    [ -f "$lock" ] && [ ! -L "$lock" ] || fail "over a lock that is $kind: $(ls -l "$lock" 2>&1)"
    check_quiet
    log "lock that is $kind: taken over, the window shows"
    kill_ponto
done
[ "$(target_stat)" = "$target_before" ] && [ "$(cat "$target")" = keep ] ||
    fail "the planted link's target changed: $target_before -> $(target_stat), '$(cat "$target")'"

# Over what the last kill left, a plain start runs.
start_ponto
wait_main_window 20
wait_for 10 "the main window to be the active window" is_active
FIRST=$WID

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

# Another program of this user holds 1,100 connections to the socket and
# sends nothing: the clock still moves every second, a save works, a second
# start still hands over, and the program does not spin (a coarse bound on
# its CPU time, far above an idle program and far below a spinning one).
crowd_out=$WORK/crowd.out
python3 "$(dirname "$0")/crowd_socket.py" "$XDG_RUNTIME_DIR/ponto.socket" 1100 >"$crowd_out" 2>&1 &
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

# Another user's copy is not this one's: it runs, with its own window, and
# this one goes on. Only root can start a program as someone else. The other
# user runs a copy of the program from a folder it may read: the checkout and
# $TMPDIR may be closed to it (under /root, say).
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null; then
    other=$(mktemp -d /tmp/ponto-e2e-other.XXXXXX)
    chmod 755 "$other"
    install -m 755 "$PONTO" "$other/ponto"
    mkdir -p "$other/home/ponto" "$other/run"
    printf '18:00\r\n' >"$other/home/ponto/arqtxt.doc"
    chmod 700 "$other/run"
    chown -R nobody:nogroup "$other/home" "$other/run"
    setpriv --reuid=nobody --regid=nogroup --clear-groups \
        env HOME="$other/home" XDG_RUNTIME_DIR="$other/run" XDG_CONFIG_HOME="$other/home/.config" \
        "$other/ponto" 2>"$WORK/other.stderr" &
    opid=$!
    STARTED+=("$opid")
    wait_for 20 "a window of the other user's copy (pid $opid), or its end" eval \
        '[ -n "$(main_windows_of '"$opid"')" ] || ! proc_alive '"$opid"
    if ! proc_alive "$opid"; then
        wait "$opid"
        status=$?
        forget_pid "$opid"
        rm -rf "$other"
        fail "another user's copy ended with status $status; its stderr: $(head -5 "$WORK/other.stderr")"
    fi
    hold_for 2 "both users' copies running, two windows" eval \
        'proc_alive '"$opid"' && proc_alive "$PONTO_PID" && [ "$(main_window_count)" = 2 ]'
    kill "$opid"
    wait "$opid" 2>/dev/null
    forget_pid "$opid"
    rm -rf "$other"
    log "another user's copy ran beside this one"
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
[ ! -e "$XDG_RUNTIME_DIR/ponto.lock" ] && [ ! -e "$XDG_RUNTIME_DIR/ponto.socket" ] ||
    fail "'Sair' left $(ls "$XDG_RUNTIME_DIR" | tr '\n' ' ')"

# No runtime folder to be had, for root too: the runtime folder and the
# temporary folder Qt falls back on are plain files. The program runs and
# says so in one line. Qt's own start-up complains about the folder first,
# as it would for any program of it; those lines are its, not the guard's.
: >"$WORK/not-a-folder"
XDG_RUNTIME_DIR=$WORK/not-a-folder TMPDIR=$WORK/not-a-folder start_ponto
wait_main_window 20
sleep 1
ours=$(grep -v '^QStandardPaths: ' "$PONTO_ERR")
[ "$(grep -c . <<<"$ours")" = 1 ] && grep -q '^ponto: .*não é possível saber se o Ponto Eletrônico já está aberto' <<<"$ours" ||
    fail "without a runtime folder stderr is not the one line expected: $(cat "$PONTO_ERR")"
log "no runtime folder: runs, and says: $ours"
kill_ponto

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
