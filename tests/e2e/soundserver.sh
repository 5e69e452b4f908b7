# SPDX-License-Identifier: MIT
# Sourced by the sound server's desktop test, after lib.sh: a user's sound
# server as Debian's desktops run it (PipeWire, WirePlumber and their Pulse
# layer) in the test's own runtime folder and session bus, with a sink that
# plays nowhere, its monitor recorded, and ALSA's default device routed to
# it for this test alone (not through the machine-wide /etc links, which the
# other tests' ALSA capture must not meet).

# In the artifacts: kept when the test fails.
SINK_LOG=$ARTIFACTS/sink.log
SOUND_PIDS=()

# The ALSA configuration a desktop with pipewire-alsa has: the system's,
# then PipeWire's devices and its default.
export ALSA_CONFIG_PATH=$WORK/asound-pipewire.conf
cat >"$ALSA_CONFIG_PATH" <<CONF
</usr/share/alsa/alsa.conf>
</usr/share/alsa/alsa.conf.d/50-pipewire.conf>
</usr/share/alsa/alsa.conf.d/99-pipewire-default.conf>
CONF

sound_server_up() { pactl info >/dev/null 2>&1; }

# start_sound_server: the three daemons, the sink made the default, and its
# monitor recorded into $SINK_LOG (appended: a restart goes on in the same log).
start_sound_server() {
    local p
    for p in pipewire wireplumber pipewire-pulse; do
        "$p" >>"$ARTIFACTS/$p.log" 2>&1 &
        SOUND_PIDS+=("$!")
        track_pid "$!"
        [ "$p" = pipewire ] && wait_for 10 "PipeWire's socket" test -S "$XDG_RUNTIME_DIR/pipewire-0"
    done
    # No Pulse client before the Pulse server's socket: a client makes the
    # folder for it, and pipewire-pulse 0.3 then refuses to start.
    wait_for 20 "the Pulse server's socket" test -S "$XDG_RUNTIME_DIR/pulse/native"
    wait_for 20 "the sound server to answer (pactl info)" sound_server_up
    pactl load-module module-null-sink sink_name=nulo >/dev/null || fail "no null sink"
    pactl set-default-sink nulo
    wait_for 10 "the null sink to be the default" eval '[ "$(pactl get-default-sink 2>/dev/null)" = nulo ]'
    record_sink nulo "$SINK_LOG"
}

# record_sink <sink> <log>: that sink's monitor, one line per 10 ms (sink_monitor.py).
record_sink() {
    (parec -d "$1.monitor" --raw --format=s16le --rate=48000 --channels=1 --latency-msec=10 2>>"$ARTIFACTS/parec.log" |
        python3 "$(dirname "${BASH_SOURCE[0]}")/sink_monitor.py" >>"$2") &
    SOUND_PIDS+=("$!")
    track_pid "$!"
    wait_for 10 "the monitor of $1 to be recorded" test -s "$2"
}

# stop_sound_server: what an update or a crash does to it.
stop_sound_server() {
    local p
    for p in "${SOUND_PIDS[@]}"; do
        pkill -P "$p" 2>/dev/null # a recorder's parec and its reader
        kill "$p" 2>/dev/null
        wait "$p" 2>/dev/null
        untrack_pid "$p"
    done
    SOUND_PIDS=()
    wait_for 10 "the sound server to be gone" eval '! sound_server_up'
}

# heard_since <epoch ms> <hz> [log]: the ms of the first 10 ms of sound at about
# that frequency that reached the sink (or the one of that log) since then, or nothing.
heard_since() {
    local t
    t=$(awk -v t="$1" -v hz="$2" '$1 >= t && $3 > hz * 0.9 && $3 < hz * 1.1 { print $1 - t; exit }' "${3:-$SINK_LOG}")
    [ -n "$t" ] && echo $(($1 + t))
}

# pattern_on_seconds <from ms> <seconds> <hz> <start ms> <end ms> [<hz> <start> <end>]:
# in each of that many whole seconds after <from>, the sink had the
# frequency all through each window (ms past the second); fails otherwise.
# PATTERN_LOG names another sink's log.
pattern_on_seconds() {
    local from=$1 count=$2
    shift 2
    # Times relative to the first second: mawk's numbers print and index as
    # 32-bit integers.
    local first=$(((from + 999) / 1000 * 1000))
    awk -v first="$first" -v count="$count" -v windows="$*" '
        BEGIN { n = split(windows, s, " ") }
        { t = $1 - first; level[t - t % 10] = $3 }
        END {
            # Stamped on arrival, the 10 ms pieces come in bursts now and
            # then (the recorder just started): a slot may be empty, but
            # most are not, and hardly any holds another sound.
            for (k = 0; k < count; k++)
                for (i = 1; i <= n; i += 3) {
                    slots = 0; found = 0; wrong = 0; what = ""
                    for (ms = s[i + 1]; ms < s[i + 2]; ms += 10) {
                        t = k * 1000 + ms; t -= t % 10; slots++
                        if (!(t in level)) continue
                        found++
                        if (level[t] < s[i] * 0.9 || level[t] > s[i] * 1.1) { wrong++; what = what sprintf(" %d ms: %s Hz;", ms, level[t]) }
                    }
                    # A busy machine may cost the stream a period now and
                    # then (an underrun); a tone missing or a wrong one is
                    # more than that.
                    if (wrong > 2) { printf "second %d, not %d Hz at%s\n", k, s[i], what; exit 1 }
                    if (found * 2 < slots) { printf "second %d: %d of %d pieces of %d Hz reached the sink\n", k, found, slots, s[i]; exit 1 }
                }
        }' "${PATTERN_LOG:-$SINK_LOG}"
}

# arm_before_departure <lead s> <tone>: starts the program on a clock set a
# whole number of seconds ahead (the real clock's phase kept, so the sink's
# times and the program's seconds line up), <lead> seconds before a
# departure minute saved in the file, picks the tone and presses OK. Sets
# DEPART_MS, the departure on the real clock.
arm_before_departure() {
    local lead=$1 tone=$2 real offset
    real=$(date +%s)
    offset=$(((120 - lead % 60 - real % 60) % 60))
    mkdir -p "$HOME/ponto"
    printf '%s\r\n' "$(date -d @$((real + offset + lead)) +%H:%M)" >"$HOME/ponto/arqtxt.doc"
    DEPART_MS=$(((real + lead) * 1000))
    start_ponto "+$offset"
    wait_main_window 20
    wait_active
    click_client "$WID" 346 24
    backend_key ctrl+a
    backend_type "$tone"
    press_ok "$WID"
    [ $(($(now_ms) + 1500)) -lt "$DEPART_MS" ] || fail "OK came too late for the departure at $DEPART_MS"
}

# ponto_streams: the sound server's streams (nodes) of the program's process.
ponto_streams() { pw-dump 2>/dev/null | grep -c "\"application.process.id\": \"\?$PONTO_PID\"\?"; }

# wakeups <seconds>: the times any of the program's threads went to sleep
# over that long (voluntary context switches), each ended by a wake-up. Not
# the involuntary ones, which count the other processes a busy machine
# runs in between: beside the whole suite on five cores with five other
# busy processes, an idle window had 10 voluntary and 13 to 18 involuntary
# ones in 10 s, and the armed program's 26 switches failed it against 11.
wakeups() {
    local before after
    before=$(cat /proc/"$PONTO_PID"/task/*/status 2>/dev/null | awk '$1 == "voluntary_ctxt_switches:" { n += $2 } END { print n + 0 }')
    sleep "$1"
    after=$(cat /proc/"$PONTO_PID"/task/*/status 2>/dev/null | awk '$1 == "voluntary_ctxt_switches:" { n += $2 } END { print n + 0 }')
    echo $((after - before))
}
