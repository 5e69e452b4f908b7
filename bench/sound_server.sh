#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The tones through a user's sound server (PipeWire, WirePlumber and their
# Pulse and ALSA layers, as Debian's desktops run them), measured at the
# sink, for bench/run.sh:
#   bash bench/sound_server.sh <ponto> <bench tool dir> <results file> [ring minutes]
# - wake-ups a second and CPU, armed ten minutes ahead, beside unarmed and
#   beside xclock;
# - the departure second to the first tone at the sink, alarm after alarm,
#   and each ringing second's onset (tone 02: one tone, then silence), beside
#   a bare ALSA client that opened its device in advance;
# - a long ringing: CPU, wake-ups, and whether the onset drifts.
# Appends "key value" lines to the results file. Run as a plain user, as a
# sound server is: as root, it runs itself as nobody from a copy.
set -u
if [ "$(id -u)" -eq 0 ] && [ -z "${PONTO_SOUND_AS_USER:-}" ]; then
    copy=$(mktemp -d /tmp/ponto-bench-sound.XXXXXX)
    chmod 755 "$copy"
    mkdir -p "$copy/tests" "$copy/bench" "$copy/tmp"
    cp -r "$(dirname "$0")/../tests/e2e" "$copy/tests/"
    cp "$0" "$copy/bench/"
    install -m 755 "$1" "$copy/ponto"
    install -m 755 "$2/bench_bare_tone" "$copy/bench_bare_tone"
    : >"$copy/results"
    chown -R nobody:nogroup "$copy"
    setpriv --reuid=nobody --regid=nogroup --clear-groups \
        env PONTO_SOUND_AS_USER=1 TMPDIR="$copy/tmp" bash "$copy/bench/sound_server.sh" "$copy/ponto" "$copy" "$copy/results" "${4:-2}"
    status=$?
    cat "$copy/results" >>"$3"
    rm -rf "$copy"
    exit "$status"
fi
PONTO=$1 BIN=$2 RESULTS=$3 RING_MINUTES=${4:-2}
E2E_NAME=bench-sound
source "$(dirname "$0")/../tests/e2e/lib.sh" "$PONTO"
source "$(dirname "$0")/../tests/e2e/backend_x11.sh"
source "$(dirname "$0")/../tests/e2e/soundserver.sh"
ALARMS=${BENCH_SOUND_ALARMS:-10}
RING_SECONDS=${BENCH_SOUND_RING_SECONDS:-60}

put() { echo "$1 $2" >>"$RESULTS"; }

# measured <key> <pid> <seconds>: <key>_n, the seconds a CPU and wake-up
# figure holds: none when the process is gone by its end.
measured() { put "$1_n" "$(kill -0 "$2" 2>/dev/null && echo "$3" || echo 0)"; }

# cpu_and_wakeups <pid> <seconds>: "<cpu ms> <wake-ups>" over that long, all threads.
cpu_and_wakeups() {
    local pid=$1 t0 t1 w0 w1
    t0=$(awk '{ print $14 + $15 }' "/proc/$pid/stat")
    w0=$(cat /proc/"$pid"/task/*/status 2>/dev/null | awk '/ctxt_switches/ { n += $2 } END { print n + 0 }')
    sleep "$2"
    t1=$(awk '{ print $14 + $15 }' "/proc/$pid/stat")
    w1=$(cat /proc/"$pid"/task/*/status 2>/dev/null | awk '/ctxt_switches/ { n += $2 } END { print n + 0 }')
    echo $(((t1 - t0) * 1000 / $(getconf CLK_TCK))) $((w1 - w0))
}

# onsets <from ms> <seconds> <hz>: for each whole second from then on, the
# ms from it to the first 10 ms of that frequency at the sink (within 300 ms).
onsets() {
    local first=$((($1 + 999) / 1000 * 1000))
    awk -v first="$first" -v count="$2" -v hz="$3" '
        { t = $1 - first; if (t >= 0 && $3 > hz * 0.9 && $3 < hz * 1.1) { s = (t - t % 1000) / 1000; if (!(s in on) && t % 1000 < 300) on[s] = t % 1000 } }
        END { for (k = 0; k < count; k++) if (k in on) print on[k] }' "$SINK_LOG"
}

# summary <key> <values on stdin>: median, p99 and count.
summary() {
    sort -n | awk -v key="$1" '{ v[NR] = $1 } END {
        if (!NR) { print key "_n 0"; exit }
        m = v[int((NR + 1) / 2)]; p = v[int(NR * 0.99 + 0.99)]
        print key "_median " m; print key "_p99 " p; print key "_n " NR }' >>"$RESULTS"
}

end_ponto() {
    kill "$PONTO_PID" 2>/dev/null
    wait "$PONTO_PID" 2>/dev/null
    untrack_pid "$PONTO_PID"
}

backend_start
start_bus
start_sound_server
mkdir -p "$HOME/ponto"

# Idle: unarmed and armed ten minutes ahead (xclock at the end).
start_ponto
wait_main_window 20
sleep 2
read -r cpu wake < <(cpu_and_wakeups "$PONTO_PID" 20)
put idle_unarmed_cpu_ms_per_min $((cpu * 3)); put idle_unarmed_wakeups_per_s "$(awk -v w="$wake" 'BEGIN { printf "%.1f", w / 20 }')"
measured sound_idle_unarmed "$PONTO_PID" 20
end_ponto
arm_before_departure 600 01
sleep 2
read -r cpu wake < <(cpu_and_wakeups "$PONTO_PID" 20)
put idle_armed_cpu_ms_per_min $((cpu * 3)); put idle_armed_wakeups_per_s "$(awk -v w="$wake" 'BEGIN { printf "%.1f", w / 20 }')"
put idle_armed_streams "$(ponto_streams)"
measured sound_idle_armed "$PONTO_PID" 20
end_ponto
log "idle measured"

# The departure's first tone, alarm after alarm.
for i in $(seq "$ALARMS"); do
    arm_before_departure 5 02
    wait_for 15 "the takeover" is_taken_over
    sleep 1.5
    onsets "$DEPART_MS" 1 2000 >>"$WORK/departure"
    end_ponto
done
summary onset_departure_ms <"$WORK/departure"
log "departures measured"

# Each ringing second, then the bare client's.
arm_before_departure 5 02
wait_for 15 "the takeover" is_taken_over
sleep $((RING_SECONDS + 1))
onsets $((DEPART_MS + 1000)) "$RING_SECONDS" 2000 | summary onset_ringing_ms
end_ponto
from=$(now_ms)
"$BIN/bench_bare_tone" "$RING_SECONDS" || fail "the bare client found no device"
sleep 1
onsets "$from" "$RING_SECONDS" 2000 | summary onset_bare_ms
log "ringing onsets measured"

# A long ringing of tone 01.
arm_before_departure 5 01
wait_for 15 "the takeover" is_taken_over
sleep 2
read -r cpu wake < <(cpu_and_wakeups "$PONTO_PID" $((RING_MINUTES * 60)))
put ring_cpu_ms_per_min $((cpu / RING_MINUTES)); put ring_wakeups_per_s "$(awk -v w="$wake" -v m="$RING_MINUTES" 'BEGIN { printf "%.1f", w / m / 60 }')"
measured sound_ring "$PONTO_PID" $((RING_MINUTES * 60))
# The 3000 Hz tone's onset in the first and the last minute.
onsets $((DEPART_MS + 3000)) 60 3000 | summary ring_first_minute_onset_ms
onsets $((DEPART_MS + 2000 + (RING_MINUTES * 60 - 60) * 1000)) 60 3000 | summary ring_last_minute_onset_ms
end_ponto
log "long ringing measured"

# xclock last: its window, once gone, may leave the focus where no window
# manager gives it back soon.
xclock -update 1 &
xpid=$!
track_pid "$xpid"
sleep 2
read -r cpu wake < <(cpu_and_wakeups "$xpid" 20)
put idle_xclock_cpu_ms_per_min $((cpu * 3)); put idle_xclock_wakeups_per_s "$(awk -v w="$wake" 'BEGIN { printf "%.1f", w / 20 }')"
measured sound_idle_xclock "$xpid" 20
kill "$xpid"; wait "$xpid" 2>/dev/null; untrack_pid "$xpid"
log "xclock measured"
