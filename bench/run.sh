#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The whole measurement in one command: installs what is missing (through
# scripts/setup.sh only), builds the program and the measuring tools, runs
# everything and prints one table, every figure beside the same figure for a
# bare Qt Widgets window (or a plain QTimer) measured in the same run.
# Not part of ctest. About fifteen minutes, and about ten more for the screen
# takeover under eight window managers.
# Every figure is shown with the samples it holds against those asked for;
# a part that lost one prints a LOST line under the table and the run ends
# with status 1 (a target missed is a figure, NOT MET in the table).
#   bash bench/run.sh        BENCH_BUILD_DIR=<dir> to build elsewhere
#                            (default build-bench); the logs of the last
#                            run stay in <dir>/bench-logs.
#                            BENCH_PARTS="startup cost onset busy seconds growth screen"
#                            (the default) picks the parts to run: "busy" is
#                            the alarm onset with BENCH_CORES (default the
#                            last three) kept busy by stress-ng, the X
#                            server, the window manager and both windows
#                            pinned to them; "seconds" the displayed second
#                            against xclock on those cores, quiet and busy.
#                            "longring" (tone 01 for BENCH_LONGRING_MINUTES,
#                            default 2; 10 for the full measure) may be added;
#                            BENCH_SCREEN_WMS the window managers of "screen";
#                            "sound" (the tones through a user's PipeWire,
#                            bench/sound_server.sh, about eight minutes) may
#                            be added too.
#                            BENCH_PONTO another build's program to measure
#                            with these tools.
set -uo pipefail

REPO=$(cd "$(dirname "$0")/.." && pwd)
source "$REPO/tests/e2e/capture_config.sh"
source "$REPO/tests/e2e/xserver.sh"
BUILD=${BENCH_BUILD_DIR:-$REPO/build-bench}
STARTUP_RUNS=21     # each program, alternating: start-up times are noisy
PARTS=" ${BENCH_PARTS:-startup cost onset busy seconds growth screen} "
part() { [[ $PARTS == *" $1 "* ]]; }
PHASE_TICKS=125
IDLE_SECONDS=60
IDLE_SETTLE=35      # a second idle window starts this much later, see cost()
RING_SECONDS=20
ALARMS=30
GROWTH_TICKS=100000
VALGRIND_SECONDS=30
SECONDS_WATCHED=60   # each of quiet and busy
LONGRING_MINUTES=${BENCH_LONGRING_MINUTES:-2}
SCREEN_ALARMS=12    # per window manager, and as many on the bare window
SCREEN_WMS=${BENCH_SCREEN_WMS:-openbox xfwm4 metacity mutter kwin_x11 marco fluxbox icewm}
SOUND_RING_SECONDS=60
# The cores of the busy runs: three, one stress-ng worker each.
CORES=${BENCH_CORES:-$(($(nproc) - 3))-$(($(nproc) - 1))}

log() { printf '[bench %s] %s\n' "$(date +%T)" "$*" >&2; }
fail() {
    log "FAIL: $*"
    exit 1
}

bash "$REPO/scripts/setup.sh" bench || exit 1
if [ -f "$BUILD/CMakeCache.txt" ]; then
    cmake -S "$REPO" -B "$BUILD" -DPONTO_BENCH=ON >/dev/null || exit 1
else
    cmake -S "$REPO" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPONTO_BENCH=ON >/dev/null || exit 1
fi
log "building in $BUILD"
cmake --build "$BUILD" -j"$(nproc)" --target bench_tools >"$BUILD/bench-build.log" 2>&1 ||
    { tail -30 "$BUILD/bench-build.log" >&2; exit 1; }
BIN=$BUILD/bench
PONTO=${BENCH_PONTO:-$BUILD/app/ponto}
BARE=$BIN/bench_bare_window

WORK=$(mktemp -d "${TMPDIR:-/tmp}/ponto-bench.XXXXXX")
LOGS=$BUILD/bench-logs
PIDS=$WORK/pids # every process started here, to stop on exit
: >"$PIDS"

export LC_ALL=C.UTF-8
unset QT_QPA_PLATFORM WAYLAND_DISPLAY XDG_SESSION_TYPE LD_PRELOAD FAKETIME
export XDG_RUNTIME_DIR=$WORK/run
mkdir -m 700 "$XDG_RUNTIME_DIR"
CLK_TCK=$(getconf CLK_TCK)

# A process's start time, so that a pid reused by someone else is left alone.
start_time() { local s; s=$(cat "/proc/$1/stat" 2>/dev/null) && s=${s##*) } && set -- $s && echo "${20}"; }
started() { echo "$1 $(start_time "$1")" >>"$PIDS"; }
track_pid() { started "$1"; }
untrack_pid() { :; } # the start time keeps a reused pid safe
stop_all() {
    local pid since
    tac "$PIDS" | while read -r pid since; do
        [ -n "$since" ] && [ "$(start_time "$pid")" = "$since" ] && kill "$1" "$pid" 2>/dev/null
    done
}

cleanup() {
    stop_all -TERM
    sleep 0.3
    stop_all -KILL
    rm -rf "$LOGS"
    mkdir -p "$LOGS"
    cp -r "$WORK"/*.log "$WORK"/*.out "$WORK"/*.err "$WORK"/res.* "$WORK"/display-* "$LOGS"/ 2>/dev/null
    rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

now_ns() { date +%s%N; }

median() { sort -g | awk '{a[NR] = $1} END {if (NR == 0) print "nan"; else if (NR % 2) print a[(NR + 1) / 2]; else print (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }

# samples_asked <count> <key...>: each figure <key> is to hold <count> samples;
# its measurer writes <key>_n, the samples it took (none written: none taken).
samples_asked() {
    local n=$1 k
    shift
    for k; do echo "${k}_expected $n"; done >>"$WORK/res.expect"
}

# pin <pid...>: every thread of these processes onto the busy runs' cores.
pin() {
    local p
    for p; do taskset -a -p -c "$CORES" "$p" >/dev/null || fail "could not pin $p to cores $CORES"; done
}

# load_cores <seconds>: one stress-ng worker per core of the busy runs, for
# that long; LOAD its pid.
load_cores() {
    taskset -c "$CORES" stress-ng --cpu "$(taskset -c "$CORES" nproc)" --timeout "$1" --quiet &
    LOAD=$!
    started $LOAD
    sleep 1 # its workers running
}

# start_display <name>: an X server with openbox, started as the desktop
# tests start theirs, its logs in a folder of its own; writes its display
# name to $WORK/display-<name>/name.
start_display() {
    WORK=$WORK/display-$1
    mkdir -p "$WORK"
    start_x && start_wm openbox && echo "$X_PID" >"$WORK/pids" &&
        echo "$WM_PID" >>"$WORK/pids" && echo "$DISPLAY" >"$WORK/name"
}

# prepare <name> <departure time>: a HOME holding the departure-time file
# and an ALSA config whose "default" goes to a paced capture file.
prepare() {
    local name=$1
    mkdir -p "$WORK/home-$name/ponto"
    printf '%s\r\n' "$2" >"$WORK/home-$name/ponto/arqtxt.doc"
    : >"$WORK/capture-$name.raw"
    write_capture_config "$WORK/asound-$name.conf" "pv -qL 96000 >>$WORK/capture-$name.raw"
}

# use_env <name> <display>: ENVV, the environment of a run, for `env "${ENVV[@]}" program &`
# ($! is then the program itself).
# Each run has a runtime folder of its own: the program keeps to one copy per
# runtime folder, and the idle and the ringing runs go at the same time.
use_env() {
    mkdir -p -m 700 "$WORK/run-$1"
    ENVV=(HOME="$WORK/home-$1" XDG_CONFIG_HOME="$WORK/home-$1/.config" ALSA_CONFIG_PATH="$WORK/asound-$1.conf" DISPLAY="$2"
          XDG_RUNTIME_DIR="$WORK/run-$1")
}

# wait_window <pid> <display> <seconds>: prints the window id.
wait_window() {
    local deadline=$(($(now_ns) + $3 * 1000000000)) wid
    while [ "$(now_ns)" -lt "$deadline" ]; do
        wid=$(DISPLAY=$2 xdotool search --onlyvisible --pid "$1" 2>/dev/null | head -1)
        [ -n "$wid" ] && { echo "$wid"; return 0; }
        proc_alive "$1" || return 1
        sleep 0.1
    done
    return 1
}

# click_ok <name> <pid> <display>: presses OK and waits for the file to be
# rewritten (the click went through); prints 1 or 0.
click_ok() {
    local file=$WORK/home-$1/ponto/arqtxt.doc wid before i
    wid=$(wait_window "$2" "$3" 60) || { echo 0; return; }
    before=$(stat -c %y "$file")
    DISPLAY=$3 xdotool mousemove --window "$wid" 263 131 click 1
    for i in $(seq 100); do
        [ "$(stat -c %y "$file")" != "$before" ] && { echo 1; return; }
        sleep 0.1
    done
    echo 0
}

# sample <pid>: CPU ticks (utime + stime), voluntary and involuntary context
# switches summed over all threads, and the threads' run time in ns
# (schedstat: the same CPU time without the 10 ms grain).
sample() {
    local p=$1 stat vol=0 invol=0 ns=0 f v n t
    stat=$(cat "/proc/$p/stat") || return 1
    stat=${stat##*) }
    set -- $stat
    local cpu=$((${12} + ${13}))
    for f in /proc/"$p"/task/*/status; do
        read -r v n < <(awk '/^voluntary_ctxt_switches/ {v = $2} /^nonvoluntary_ctxt_switches/ {n = $2} END {print v + 0, n + 0}' "$f")
        vol=$((vol + v))
        invol=$((invol + n))
    done
    for t in /proc/"$p"/task/*/schedstat; do
        read -r n _ <"$t"
        ns=$((ns + n))
    done
    echo "$cpu $vol $invol $ns"
}

# Per thread, for the logs: name and voluntary switches.
threads() {
    local f
    for f in /proc/"$1"/task/*/status; do
        awk '/^Name/ {n = $2} /^voluntary_ctxt_switches/ {print n, $2}' "$f"
    done | sort | tr '\n' ' '
}

# cost <name> <display> <departure> <arm 0|1> <seconds> <settle> <command...>:
# CPU and wake-ups of a running program over <seconds>, after arming it if
# asked; with <settle> > 0 also over <seconds> starting <settle> s later.
cost() {
    local name=$1 d=$2 dep=$3 arm=$4 secs=$5 settle=$6 res=$WORK/res.cost-$1
    shift 6
    prepare "$name" "$dep"
    use_env "$name" "$d"
    env "${ENVV[@]}" "$@" >"$WORK/$name.out" 2>"$WORK/$name.err" &
    local pid=$!
    started $pid
    if ! wait_window $pid "$d" 30 >/dev/null; then
        log "$name: no window"
        return 1
    fi
    sleep 1 # the first activation restores the saved time
    local armed=1
    if [ "$arm" = 1 ]; then
        armed=$(click_ok "$name" $pid "$d")
        echo "${name}_armed $armed" >>"$res"
    fi
    sleep 3 # a takeover re-creates the window and starts ringing
    local s0 s1 t0 t1 c0 c1
    c0=$(stat -c %s "$WORK/capture-$name.raw")
    t0=$(now_ns)
    s0=$(sample $pid)
    echo "threads before: $(threads $pid)" >"$WORK/$name-threads.log"
    # The second window, <settle> s later, leaves out what start-up and the
    # click on OK leave behind: Qt flushes its pixmap cache once, 30 s after
    # the style last drew into it.
    local m0 m1 u0 u1
    if [ "$settle" -gt 0 ]; then
        sleep "$settle"
        u0=$(now_ns)
        m0=$(sample $pid)
        sleep $((secs - settle))
    else
        sleep "$secs"
    fi
    s1=$(sample $pid)
    t1=$(now_ns)
    c1=$(stat -c %s "$WORK/capture-$name.raw")
    echo "threads after:  $(threads $pid)" >>"$WORK/$name-threads.log"
    report() { # prefix, samples and times of a window
        awk -v a="$2" -v b="$3" -v t0="$4" -v t1="$5" -v hz="$CLK_TCK" -v n="$1" -v c0="$c0" -v c1="$c1" 'BEGIN {
            split(a, x); split(b, y); s = (t1 - t0) / 1e9
            printf "%s_cpu_pct %.4f\n", n, (y[1] - x[1]) / hz / s * 100
            printf "%s_cpu_sched_pct %.4f\n", n, (y[4] - x[4]) / 1e9 / s * 100
            printf "%s_wakeups %.3f\n", n, (y[2] - x[2]) / s
            printf "%s_involuntary %.3f\n", n, (y[3] - x[3]) / s
            printf "%s_seconds %.1f\n", n, s
            printf "%s_n %d\n", n, s + 0.5
        }' >>"$res"
    }
    report "$name" "$s0" "$s1" "$t0" "$t1"
    awk -v c0="$c0" -v c1="$c1" -v t0="$t0" -v t1="$t1" -v n="$name" \
        'BEGIN { printf "%s_sound_bytes_per_s %.0f\n", n, (c1 - c0) / ((t1 - t0) / 1e9) }' >>"$res"
    if [ "$settle" -gt 0 ]; then
        sleep "$settle"
        m1=$(sample $pid)
        u1=$(now_ns)
        report "${name}settled" "$m0" "$m1" "$u0" "$u1"
    fi
    # An unarmed program measured is not the figure asked for.
    [ "$armed" = 1 ] || echo -e "${name}_n 0\n${name}settled_n 0" >>"$res"
    kill $pid
    wait $pid 2>/dev/null
}

# watch_seconds <name> <display> <seconds>: the program's clock label and
# xclock's face, both on the busy runs' cores (as the display's X server),
# watched side by side by two outside clients in the same span; with <name>
# "busy", stress-ng keeps those cores busy meanwhile.
watch_seconds() {
    local name=$1 d=$2 secs=$3 res=$WORK/res.seconds-$1
    prepare "sec$name" 23:59
    use_env "sec$name" "$d"
    taskset -c "$CORES" env "${ENVV[@]}" "$PONTO" >"$WORK/sec$name.out" 2>"$WORK/sec$name.err" &
    local pid=$! wid xpid xwid i
    started $pid
    wid=$(wait_window $pid "$d" 30) || { log "seconds $name: no window"; return 1; }
    DISPLAY=$d taskset -c "$CORES" xclock -digital -update 1 -geometry +10+600 >/dev/null 2>&1 &
    xpid=$!
    started $xpid
    for i in $(seq 50); do
        xwid=$(DISPLAY=$d xdotool search --onlyvisible --pid $xpid 2>/dev/null | head -1)
        [ -n "$xwid" ] && break
        sleep 0.1
    done
    sleep 2
    LOAD=
    [ "$name" = busy ] && load_cores $((secs + 5))
    # The clock label: 134 x 41 at (106, 24) in the window.
    DISPLAY=$d "$BIN/bench_second_watch" "$wid" 106 24 134 41 "$secs" "sec${name}_ponto" >>"$res" &
    local w1=$!
    DISPLAY=$d "$BIN/bench_second_watch" "$xwid" 0 0 "$(DISPLAY=$d xwininfo -id "$xwid" | awk '/Width/ {print $2}')" \
        "$(DISPLAY=$d xwininfo -id "$xwid" | awk '/Height/ {print $2}')" "$secs" "sec${name}_xclock" >>"$res" &
    wait $w1 $!
    [ -n "$LOAD" ] && kill $LOAD 2>/dev/null && wait $LOAD 2>/dev/null
    kill $xpid $pid
    wait $pid $xpid 2>/dev/null
}

# long_ring <display> <minutes>: tone 01 rings for <minutes>; the clock label
# watched from outside over the whole span (its lateness over the first and
# the last 30 changes), wake-ups a second and CPU from /proc.
long_ring() {
    local d=$1 mins=$2 res=$WORK/res.longring secs=$(($2 * 60))
    prepare longring 00:00
    use_env longring "$d"
    env "${ENVV[@]}" "$PONTO" >"$WORK/longring.out" 2>"$WORK/longring.err" &
    local pid=$! wid
    started $pid
    wait_window $pid "$d" 30 >/dev/null || { log "longring: no window"; return 1; }
    sleep 1
    local armed
    armed=$(click_ok longring $pid "$d")
    echo "longring_armed $armed" >>"$res"
    sleep 3
    wid=$(wait_window $pid "$d" 10) || { log "longring: no window after arming"; return 1; }
    local s0 s1 t0 t1
    s0=$(sample $pid)
    t0=$(now_ns)
    echo "threads before: $(threads $pid)" >"$WORK/longring-threads.log"
    DISPLAY=$d "$BIN/bench_second_watch" "$wid" 106 24 134 41 "$secs" longring >>"$res"
    s1=$(sample $pid)
    t1=$(now_ns)
    echo "threads after:  $(threads $pid)" >>"$WORK/longring-threads.log"
    awk -v a="$s0" -v b="$s1" -v t0="$t0" -v t1="$t1" -v hz="$CLK_TCK" -v m="$mins" 'BEGIN {
        split(a, x); split(b, y); s = (t1 - t0) / 1e9
        printf "longring_minutes %d\nlongring_cpu_pct %.4f\nlongring_cpu_sched_pct %.4f\nlongring_wakeups %.3f\n",
            m, (y[1] - x[1]) / hz / s * 100, (y[4] - x[4]) / 1e9 / s * 100, (y[2] - x[2]) / s
    }' >>"$res"
    [ "$armed" = 1 ] || echo "longring_n 0" >>"$res"
    kill $pid
    wait $pid 2>/dev/null
}

# Start-up to the first frame drawn (and to the first expose), and peak RSS,
# alternating programs; for the program also to its honest first frame: the
# first whose clock shows the current second and whose field the saved
# time, read from the screen (see startup_probe.cpp). Both programs run on
# a fake clock that starts at 10:00:00 (libfaketime, file times real); a
# reference run started at 09:59:58 gives what the clock and the field look
# like at 10:00:00, :01 and :02.
startup() {
    local d=$1 i prog out res=$WORK/res.startup lib ref=$WORK/startup.ref
    lib=$(ls /usr/lib/*/faketime/libfaketime.so.1 2>/dev/null | head -1)
    [ -n "$lib" ] || fail "libfaketime.so.1 not found (package libfaketime)"
    prepare startup 07:45
    use_env startup "$d"
    ENVV+=(PROBE_CLOCK=106,24,134,41 PROBE_FIELD=64,120,41,21)
    local fake=(env LD_PRELOAD="$lib" NO_FAKE_STAT=1)
    # One untimed start of each first: the first start after the server came up
    # also pays for what any later program finds ready.
    env "${ENVV[@]}" "$BIN/bench_startup_probe" 0 "$PONTO" >/dev/null 2>>"$WORK/startup.err"
    env "${ENVV[@]}" "$BIN/bench_startup_probe" 0 "$BARE" >/dev/null 2>>"$WORK/startup.err"
    env "${ENVV[@]}" "$BIN/bench_startup_probe" 0 --reference "$ref" \
        "${fake[@]}" FAKETIME="@2026-12-22 09:59:58" "$PONTO" >/dev/null 2>>"$WORK/startup.err" ||
        fail "no reference frames for the honest first frame (see $LOGS/startup.err)"
    for i in $(seq "$STARTUP_RUNS"); do
        for prog in $([ $((i % 2)) = 1 ] && echo "ponto bare" || echo "bare ponto"); do
            local probe=("$BIN/bench_startup_probe" 1000 --honest "$ref") exe=$PONTO
            [ "$prog" = bare ] && probe=("$BIN/bench_startup_probe" 1000) exe=$BARE
            out=$(env "${ENVV[@]}" "${probe[@]}" "${fake[@]}" FAKETIME="@2026-12-22 10:00:00" "$exe" 2>>"$WORK/startup.err")
            echo "$prog $out" | tr '\n' ' ' >>"$WORK/startup.log"
            echo >>"$WORK/startup.log"
            echo "$out" | awk -v p="$prog" '{print p "_" $1, $2}' >>"$WORK/startup.samples"
        done
    done
    local key
    for key in ponto_startup_ms bare_startup_ms ponto_expose_ms bare_expose_ms ponto_hwm_kib bare_hwm_kib \
        ponto_raced bare_raced; do
        echo "$key $(awk -v k="$key" '$1 == k {print $2}' "$WORK/startup.samples" | median)" >>"$res"
    done
    # A run with no honest frame within three seconds counts as the longest.
    echo "ponto_honest_ms $(awk '$1 == "ponto_honest_ms" {print ($2 < 0 ? 99999 : $2)}' "$WORK/startup.samples" | median)" >>"$res"
    echo "ponto_honest_missing $(awk '$1 == "ponto_honest_ms" && $2 < 0 {n++} END {print n + 0}' "$WORK/startup.samples")" >>"$res"
    echo "startup_runs $STARTUP_RUNS" >>"$res"
    for key in ponto_startup bare_startup; do
        echo "${key}_n $(awk -v k="${key}_ms" '$1 == k' "$WORK/startup.samples" | wc -l)" >>"$res"
    done
    echo "ponto_honest_n $(awk '$1 == "ponto_honest_ms" && $2 >= 0' "$WORK/startup.samples" | wc -l)" >>"$res"
}

# valgrind_run <name> <display> <command...>: the program under memcheck
# for VALGRIND_SECONDS; the program one is armed for a time already past,
# so it takes over and rings, and then quits through its "Sair" button.
valgrind_run() {
    local name=$1 d=$2 res=$WORK/res.vg-$1
    shift 2
    prepare "$name" 00:00
    local t0
    t0=$(now_ns)
    use_env "$name" "$d"
    env "${ENVV[@]}" valgrind --tool=memcheck --leak-check=full --show-leak-kinds=definite,indirect \
        --fullpath-after= --num-callers=40 --log-file="$WORK/valgrind-$name.%p.log" "$@" \
        >"$WORK/vg-$name.out" 2>"$WORK/vg-$name.err" &
    local pid=$!
    started $pid
    local quit=none
    if wait_window $pid "$d" 60 >/dev/null; then
        if [ "$name" = vgponto ]; then
            sleep 3
            echo "${name}_armed $(click_ok "$name" $pid "$d")" >>"$res"
        fi
        sleep $(((VALGRIND_SECONDS * 1000000000 - ($(now_ns) - t0)) / 1000000000))
        local wid
        wid=$(wait_window $pid "$d" 10)
        if [ "$name" = vgponto ]; then
            DISPLAY=$d xdotool mousemove --window "$wid" 660 592 click 1 && quit=Sair
        else
            DISPLAY=$d xdotool windowactivate --sync "$wid" key alt+F4 && quit=alt+F4
        fi
    fi
    local i
    for i in $(seq 900); do proc_alive $pid || break; sleep 0.1; done
    if proc_alive $pid; then
        quit=SIGTERM
        kill $pid
        for i in $(seq 300); do proc_alive $pid || break; sleep 0.1; done
    fi
    wait $pid 2>/dev/null
    echo "${name}_quit $quit" >>"$WORK/valgrind.log"
    # A leak is ours when the first frame past the allocator is in our tree.
    awk -v repo="$REPO/" -v n="$name" '
        function flush() {
            if (inrec && (kind == "definitely" || kind == "indirectly") && ours) { recs++; bytes += size }
            inrec = 0
        }
        / lost in loss record / {
            flush(); inrec = 1; ours = 0; decided = 0
            line = $0; sub(/^==[0-9]+== +/, "", line); split(line, w, " "); size = w[1]; gsub(/,/, "", size)
            kind = line; sub(/ lost in loss record.*/, "", kind); sub(/.* are /, "", kind)
            next
        }
        inrec && /(at|by) 0x/ {
            if (!decided && index($0, "vg_replace_malloc.c") == 0) { decided = 1; ours = index($0, repo) > 0 }
            next
        }
        inrec && /^==[0-9]+== *$/ { flush() }
        /definitely lost:/ { d = $0; sub(/.*definitely lost: /, "", d); sub(/ bytes.*/, "", d); gsub(/,/, "", d); all = d }
        /ERROR SUMMARY/ { summary = 1 }
        END {
            flush()
            printf "%s_our_records %d\n%s_our_bytes %d\n%s_all_definite_bytes %s\n%s_complete %d\n", n, recs, n, bytes, n, (all == "" ? "nan" : all), n, summary
        }' "$WORK/valgrind-$name.$pid.log" >>"$res"
    # One run, counted when its log is complete and the program run took over.
    awk -v n="$name" '$1 == n "_complete" {c = $2} $1 == n "_armed" {a = $2} END {print n "_n", (c == 1 && a != "0") ? 1 : 0}' \
        "$res" >>"$res"
}

START=$(now_ns)
log "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
# E for the busy runs: its X server and window manager on their cores.
for x in A B C D E; do (start_display $x) & done
wait
for x in A B C D E; do
    [ -s "$WORK/display-$x/name" ] || { log "display $x did not start (logs in $LOGS/display-$x)"; exit 1; }
    printf -v "DISP_$x" '%s' "$(cat "$WORK/display-$x/name")"
done
pin $(cat "$WORK/display-E/pids")

if part startup; then
    log "start-up: $STARTUP_RUNS runs each"
    samples_asked "$STARTUP_RUNS" ponto_startup bare_startup ponto_honest
    startup "$DISP_A"
fi

if part cost; then
    log "clock phase ($PHASE_TICKS ticks) | idle ($IDLE_SECONDS s) | ringing ($RING_SECONDS s)"
    # The plain timer runs as long as the ticks, and slips a little later
    # each time: one tick fewer may fit.
    samples_asked "$PHASE_TICKS" phase wake
    samples_asked $((PHASE_TICKS - 1)) plain
    samples_asked "$IDLE_SECONDS" idle bareidle idlesettled bareidlesettled
    samples_asked "$RING_SECONDS" ring
    use_env phase "$DISP_A"
    env "${ENVV[@]}" "$BIN/bench_clock_phase" "$PHASE_TICKS" >"$WORK/res.phase" 2>"$WORK/phase.err" &
    PHASE=$!
    started $PHASE
    # 23:59 is far off for the idle one (the bench run just before midnight rings).
    cost idle "$DISP_B" 23:59 1 "$IDLE_SECONDS" "$IDLE_SETTLE" "$PONTO" &
    cost bareidle "$DISP_C" 18:00 0 "$IDLE_SECONDS" "$IDLE_SETTLE" "$BARE" &
    cost ring "$DISP_D" 00:00 1 "$RING_SECONDS" 0 "$PONTO" &
    wait
    echo "idle_settle $IDLE_SETTLE" >"$WORK/res.settle"
fi

if part onset; then
    log "alarm onset: $ALARMS alarms, then as many on the bare window"
    samples_asked "$ALARMS" onset_takeover onset_audio onsetbare_takeover onsetbare_audio
    mkdir -p "$WORK/home-onset"
    write_capture_config "$WORK/asound-onset.conf" "$BIN/bench_pipe_reader $WORK/onset-bursts.log"
    use_env onset "$DISP_A"
    env "${ENVV[@]}" "$BIN/bench_alarm_onset" "$ALARMS" "$WORK/onset-bursts.log" >"$WORK/res.onset" 2>"$WORK/onset.err"
fi

if part busy; then
    log "alarm onset with cores $CORES busy: $ALARMS alarms, then as many on the bare window (load $(cut -d' ' -f1 /proc/loadavg))"
    samples_asked "$ALARMS" onsetbusy_takeover onsetbusy_audio onsetbusybare_takeover onsetbusybare_audio
    write_capture_config "$WORK/asound-onsetbusy.conf" "$BIN/bench_pipe_reader $WORK/onsetbusy-bursts.log"
    use_env onsetbusy "$DISP_E"
    # Long enough for both sides (each alarm about three seconds).
    load_cores $((ALARMS * 8 + 60))
    taskset -c "$CORES" env "${ENVV[@]}" "$BIN/bench_alarm_onset" "$ALARMS" "$WORK/onsetbusy-bursts.log" onsetbusy \
        >"$WORK/res.onsetbusy" 2>"$WORK/onsetbusy.err"
    kill $LOAD 2>/dev/null
    wait $LOAD 2>/dev/null
    echo "onsetbusy_load $(cut -d' ' -f1 /proc/loadavg)" >>"$WORK/res.onsetbusy"
fi

if part seconds; then
    log "displayed second against xclock on cores $CORES: $SECONDS_WATCHED s quiet, then as long with them busy"
    samples_asked "$SECONDS_WATCHED" secquiet_ponto secquiet_xclock secbusy_ponto secbusy_xclock
    watch_seconds quiet "$DISP_E" "$SECONDS_WATCHED"
    echo "secquiet_load $(cut -d' ' -f1 /proc/loadavg)" >>"$WORK/res.seconds-quiet"
    watch_seconds busy "$DISP_E" "$SECONDS_WATCHED"
    echo "secbusy_load $(cut -d' ' -f1 /proc/loadavg)" >>"$WORK/res.seconds-busy"
fi

if part longring; then
    log "long ringing: tone 01 for $LONGRING_MINUTES min"
    samples_asked $((LONGRING_MINUTES * 60)) longring
    long_ring "$DISP_B" "$LONGRING_MINUTES"
fi

if part growth; then
    log "growth: $GROWTH_TICKS ticks | valgrind: $VALGRIND_SECONDS s each"
    samples_asked "$GROWTH_TICKS" growth_ponto growth_bare
    samples_asked 1 vgponto vgbare
    (
        QT_QPA_PLATFORM=offscreen "$BIN/bench_growth" ponto "$GROWTH_TICKS" 2>"$WORK/growth.err" | sed 's/^growth_/growth_ponto_/'
        QT_QPA_PLATFORM=offscreen "$BIN/bench_growth" bare "$GROWTH_TICKS" 2>>"$WORK/growth.err" | sed 's/^growth_/growth_bare_/'
    ) >"$WORK/res.growth" &
    valgrind_run vgponto "$DISP_B" "$PONTO" &
    valgrind_run vgbare "$DISP_C" "$BARE" &
    wait
fi

if part sound; then
    log "sound server: idle, $ALARMS departures, a minute of ringing beside a bare ALSA client, $LONGRING_MINUTES min of tone 01"
    samples_asked "$ALARMS" onset_departure_ms
    samples_asked "$SOUND_RING_SECONDS" onset_ringing_ms onset_bare_ms
    samples_asked 60 ring_first_minute_onset_ms ring_last_minute_onset_ms
    samples_asked 20 sound_idle_unarmed sound_idle_armed sound_idle_xclock
    samples_asked $((LONGRING_MINUTES * 60)) sound_ring
    BENCH_SOUND_ALARMS=$ALARMS BENCH_SOUND_RING_SECONDS=$SOUND_RING_SECONDS \
        bash "$REPO/bench/sound_server.sh" "$PONTO" "$BIN" "$WORK/res.sound" "$LONGRING_MINUTES" \
        >"$WORK/sound.log" 2>&1 || log "sound: ended with status $?"
fi

if part screen; then
    # One window manager at a time, with nothing else running: each alarm
    # is a few milliseconds of drawing that any load would stretch.
    log "screen takeover: $SCREEN_ALARMS alarms and as many bare ones under each of $SCREEN_WMS"
    t0=$(now_ns)
    for wm in $SCREEN_WMS; do
        samples_asked "$SCREEN_ALARMS" "screen_$wm" "screenbare_$wm"
        bash "$REPO/bench/screen.sh" "$PONTO" "$BIN" "$wm" "$SCREEN_ALARMS" "$WORK/res.screen" \
            >"$WORK/screen-$wm.log" 2>&1 || log "screen: $wm ended with status $?"
    done
    echo "screen_part_seconds $((($(now_ns) - t0) / 1000000000))" >>"$WORK/res.screen"
fi

# The program's own code as built: its last commit, and whether the tree had more.
code=(app platform logic storage widgets)
echo "code_commit $(git -C "$REPO" log -1 --format=%h -- "${code[@]}")$(git -C "$REPO" diff --quiet HEAD -- "${code[@]}" || echo +changes)" >"$WORK/res.code"
echo "tree_commit $(git -C "$REPO" rev-parse --short HEAD)$(git -C "$REPO" diff --quiet HEAD || echo +changes)" >>"$WORK/res.code"
echo "busy_cores $CORES" >>"$WORK/res.code"
echo "bench_seconds $((($(now_ns) - START) / 1000000000))" >"$WORK/res.total"
log "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
cat "$WORK"/res.* >"$WORK/results.log"
awk -f "$REPO/bench/report.awk" "$WORK/results.log"
exit $? # 1 when a figure lost a sample
