#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# One window manager's figures for bench/run.sh: from the departure second to
# the red clock panel on the screen, for the program and for the bare window
# that takes the screen over through the same calls, alarm after alarm, a
# fresh program each time, the two taking turns.
#   bash bench/screen.sh <ponto> <bench tool dir> <window manager> <alarms> <results file>
# Appends "key value" lines to the results file; its progress goes to stdout.
# SCREEN_UNDER=fullscreen: the program's alarms come while another program's
# window is fullscreen and active (the bare window's as ever).
#
# The departure is a real wall-clock second a moment ahead. A departure time
# has no seconds, so the program runs in a time zone whose offset has: its
# local time at that second is 12:mm:00 sharp, and the real clock is left
# alone (no clock faking between the program and its timers).
set -u
PONTO=$1 BIN=$2 WM=$3 ALARMS=$4 RESULTS=$5
E2E_NAME=bench-screen-$WM
E2E_WM=$WM
# The display, window manager and session bus come from the desktop tests.
source "$(dirname "$0")/../tests/e2e/lib.sh" "$PONTO"
source "$(dirname "$0")/../tests/e2e/backend_x11.sh"

TIMEOUT_MS=5000
PONTO_LEAD_MS=2000 # start-up, first activation and OK, with a margin
[ "${SCREEN_UNDER:-}" != fullscreen ] || PONTO_LEAD_MS=3500 # and the other window
BARE_LEAD_MS=1500
MIN_LEFT_MS=300    # ready this long before the departure, or the alarm is redone

# soft_wait <ms> <command...>: like wait_for, but returns 1 instead of
# ending the run, so one stuck alarm costs only itself.
soft_wait() {
    local deadline=$(($(now_ms) + $1))
    shift
    until "$@" >/dev/null 2>&1; do
        [ "$(now_ms)" -lt "$deadline" ] || return 1
        sleep 0.05
    done
}

# The next second boundary at least <lead> ms away, in epoch ms.
departure_after() { echo $((($(now_ms) + $1 + 999) / 1000 * 1000)); }

# zone_for <epoch ms>: ZONE, a TZ whose local time at that instant is
# 12:mm:00 (mm the UTC minute), and HHMM, that time as the program takes it.
# Around noon nothing before the departure counts as past it.
zone_for() {
    local u=$((($1 / 1000) % 86400)) local_s off sign=+
    local_s=$((43200 + u % 3600 - u % 60))
    off=$((u - local_s)) # POSIX TZ: local = UTC - offset
    [ "$off" -ge 0 ] || { sign=-; off=$((-off)); }
    printf -v ZONE 'PTO%s%02d:%02d:%02d' "$sign" $((off / 3600)) $((off % 3600 / 60)) $((off % 60))
    printf -v HHMM '12:%02d' $((u % 3600 / 60))
}

# end_pid <pid>: ends a program started here and forgets it.
end_pid() {
    kill "$1" 2>/dev/null
    for _ in $(seq 50); do proc_alive "$1" || break; sleep 0.05; done
    kill -9 "$1" 2>/dev/null
    wait "$1" 2>/dev/null
    forget_pid "$1"
}

# watch_red <side> <window> <departure>: runs the watcher, appends its figures
# to $WORK/<side>.samples.
watch_red() {
    local out
    out=$("$BIN/bench_screen_red" "$2" "$3" "$TIMEOUT_MS" 2>>"$WORK/watch-$1.err")
    local red early damages
    red=$(awk '$1 == "red_ms" {print $2}' <<<"$out")
    early=$(awk '$1 == "early_ms" {print $2}' <<<"$out")
    damages=$(awk '$1 == "damages" {print $2}' <<<"$out")
    echo "${red:-nan} ${early:-nan} ${damages:-0}" >>"$WORK/$1.samples"
    awk '$1 == "composited" {print $2}' <<<"$out" >>"$WORK/composited"
    log "$1: red on screen ${red:-nan} ms after the second (red at the old place ${early:-nan} ms, $damages screen changes)"
}

# alarm_ponto <n> [count 0|1]: a fresh program armed for the second
# PONTO_LEAD_MS ahead; returns 2 when it was ready too late.
alarm_ponto() {
    export HOME=$WORK/home-$1
    export XDG_CONFIG_HOME=$HOME/.config
    mkdir -p "$HOME/ponto" "$XDG_CONFIG_HOME"
    local due file=$HOME/ponto/arqtxt.doc
    due=$(departure_after "$PONTO_LEAD_MS")
    zone_for "$due"
    printf '%s\r\n' "$HHMM" >"$file"
    # Dated long ago: a save, in place, dates it now.
    touch -d @0 "$file"
    TZ=$ZONE start_ponto >/dev/null
    local rc=0
    if ! soft_wait 15000 has_main_window; then
        log "ponto: no window"; rc=1
    else
        WID=$(main_window)
        soft_wait 5000 is_active || log "ponto: window $WID never became active"
        # OK before the saved time is restored into the field would save the
        # field's default. The restore reads the file, and a read dates its
        # access now (relatime does so for a file dated long ago; on a mount
        # that never records it, every alarm is lost, loudly); the field is
        # set in the same step, before any click is taken.
        if ! soft_wait 5000 eval '[ "$(stat -c %X "$file")" != 0 ]'; then
            log "ponto: the saved time was never read back"
            end_pid "$PONTO_PID"
            return 1
        fi
        # OK writes the file again (dated now); a click before the widgets
        # are there is lost, so it is repeated.
        local tries=0
        until [ "$(stat -c %Y "$file")" != 0 ]; do
            [ $((tries += 1)) -le 20 ] || break
            click_client "$WID" 263 131 >/dev/null 2>&1
            soft_wait 300 eval '[ "$(stat -c %Y "$file")" != 0 ]'
        done
        if ! printf '%s\r\n' "$HHMM" | cmp -s - "$file"; then
            log "ponto: OK did not save $HHMM"; rc=1
        elif [ "${SCREEN_UNDER:-}" = fullscreen ] && ! fullscreen_other "$1"; then
            log "ponto: the other window never went fullscreen and active"; rc=1
        else
            await_departure ponto "$WID" "$due" "${2:-1}" || rc=$?
        fi
    fi
    end_pid "$PONTO_PID"
    [ -z "${OTHER_PID:-}" ] || end_pid "$OTHER_PID"
    OTHER_PID=
    return $rc
}

# fullscreen_other <n>: another program's window, fullscreen and active;
# sets OTHER_PID.
fullscreen_other() {
    local w="" name=bench-other-$1
    xlogo -name "$name" -geometry 300x200+100+100 >/dev/null 2>&1 &
    OTHER_PID=$!
    STARTED+=("$OTHER_PID")
    other_window() { w=$(xdotool search --onlyvisible --classname "^$name\$" 2>/dev/null | head -1); [ -n "$w" ]; }
    soft_wait 5000 other_window || return 1
    other_window
    wmctrl -i -r "$w" -b add,fullscreen
    soft_wait 3000 eval 'xprop -id "$w" _NET_WM_STATE | grep -q FULLSCREEN' || return 1
    xdotool windowactivate "$w" >/dev/null 2>&1
    soft_wait 3000 is_active "$w"
}

# await_departure <side> <window> <due> <count 0|1>: watches the takeover,
# or only lets it pass; status 2 when the side was ready too late to count.
await_departure() {
    local left=$(($3 - $(now_ms)))
    if [ "$left" -lt "$MIN_LEFT_MS" ]; then
        log "$1: ready only $left ms before the departure"
        return 2
    fi
    if [ "$4" = 1 ]; then
        watch_red "$1" "$2" "$3"
    else
        sleep $(((left + 1500) / 1000))
    fi
    return 0
}

# alarm_bare [count 0|1]: the bare window, aimed at the second BARE_LEAD_MS ahead.
alarm_bare() {
    local due pid w=""
    due=$(departure_after "$BARE_LEAD_MS")
    "$BIN/bench_bare_takeover" "$due" 2>>"$WORK/bare.err" &
    pid=$!
    STARTED+=("$pid")
    local rc=0
    bare_window() { w=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -1); [ -n "$w" ]; }
    if ! soft_wait 10000 bare_window; then
        log "bare: no window"; rc=1
    else
        bare_window
        soft_wait 3000 is_active "$w" || log "bare: window $w never became active"
        await_departure bare "$w" "$due" "${1:-1}" || rc=$?
    fi
    end_pid "$pid"
    return $rc
}

# retry <lead variable> <command...>: a late alarm is redone with a longer
# lead, up to three times.
LATE=$WORK/late.count
: >"$LATE"
retry() {
    local var=$1 n
    shift
    for n in 1 2 3 4; do
        "$@"
        [ $? = 2 ] || return 0
        echo "$1" >>"$LATE"
        printf -v "$var" '%d' $((${!var} + 1000))
        log "lead now ${!var} ms"
    done
}

T0=$(now_ms)
backend_start >/dev/null
log "$WM ready after $(($(now_ms) - T0)) ms"
: >"$WORK/ponto.samples"
: >"$WORK/bare.samples"
# One of each uncounted: the first start after the desktop came up pays
# for what every later one finds ready.
retry PONTO_LEAD_MS alarm_ponto 0 0
retry BARE_LEAD_MS alarm_bare 0
for i in $(seq "$ALARMS"); do
    if [ $((i % 2)) = 1 ]; then
        retry PONTO_LEAD_MS alarm_ponto "$i"
        retry BARE_LEAD_MS alarm_bare
    else
        retry BARE_LEAD_MS alarm_bare
        retry PONTO_LEAD_MS alarm_ponto "$i"
    fi
done

# Nearest-rank p99, as the in-process tools: with a dozen alarms, the worst.
summary() { # summary <key prefix> <samples> <column>
    awk -v c="$3" '$c != "nan" {print $c}' "$2" | sort -g | awk -v p="$1" '
        { v[++n] = $1 }
        END {
            printf "%s_n %d\n", p, n
            if (n == 0) { printf "%s_median nan\n%s_p99 nan\n%s_max nan\n", p, p, p; exit }
            med = n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
            r = int(0.99 * n); if (r < 0.99 * n) r++
            printf "%s_median %.3f\n%s_p99 %.3f\n%s_max %.3f\n", p, med, p, v[r], p, v[n]
        }'
}
{
    summary "screen_$WM" "$WORK/ponto.samples" 1
    summary "screen_${WM}_early" "$WORK/ponto.samples" 2
    summary "screenbare_$WM" "$WORK/bare.samples" 1
    summary "screenbare_${WM}_early" "$WORK/bare.samples" 2
    # Missing: every alarm asked for that gave no figure, whether the red
    # never came, the program never came up, OK never saved or the alarm
    # stayed late after its last retry.
    echo "screen_${WM}_expected $ALARMS"
    echo "screenbare_${WM}_expected $ALARMS"
    echo "screen_${WM}_missing $((ALARMS - $(awk '$1 != "nan"' "$WORK/ponto.samples" | wc -l)))"
    echo "screenbare_${WM}_missing $((ALARMS - $(awk '$1 != "nan"' "$WORK/bare.samples" | wc -l)))"
    echo "screen_${WM}_late $(grep -c alarm_ponto "$LATE")"
    echo "screenbare_${WM}_late $(grep -c alarm_bare "$LATE")"
    echo "screen_${WM}_composited $(sort -u "$WORK/composited" 2>/dev/null | tr -d '\n')"
    echo "screen_${WM}_seconds $((($(now_ms) - T0) / 1000))"
} >>"$RESULTS"
cp "$WORK"/*.samples "$WORK"/*.err "$WORK"/wm-*.log "$ARTIFACTS/" 2>/dev/null
log "done in $((($(now_ms) - T0) / 1000)) s"
