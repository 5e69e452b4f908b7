#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The alarm heard through a sound server as Debian's desktops run it
# (PipeWire, WirePlumber, pipewire-pulse and pipewire-alsa), recorded at the
# sink: each tone pattern on its seconds; the server restarted between OK
# and the departure, and during the ringing (the tones come back); the
# server gone for good (the takeover goes on, one line on stderr, "Sair"
# ends it); the default sound; and, armed ten minutes ahead, no stream held
# and no more wake-ups than unarmed. Run by a plain user, as a sound server
# is: as root, the test runs itself as nobody from a copy nobody can read.

if [ "$(id -u)" -eq 0 ] && [ -z "${PONTO_SOUND_AS_USER:-}" ]; then
    [ $# -ge 1 ] && [ -x "$1" ] || { echo "usage: bash $0 <path-to-ponto>" >&2; exit 2; }
    copy=$(mktemp -d /tmp/ponto-e2e-sound.XXXXXX)
    chmod 755 "$copy"
    cp -r "$(dirname "$0")" "$copy/e2e"
    install -m 755 "$1" "$copy/ponto"
    mkdir -m 700 "$copy/tmp"
    chown -R nobody:nogroup "$copy"
    setpriv --reuid=nobody --regid=nogroup --clear-groups \
        env PONTO_SOUND_AS_USER=1 TMPDIR="$copy/tmp" bash "$copy/e2e/$(basename "$0")" "$copy/ponto"
    status=$?
    if [ "$status" -eq 0 ]; then
        rm -rf "$copy"
    else
        echo "  (run as nobody: its logs are under $copy/tmp)" >&2
    fi
    exit "$status"
fi

source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/backend_x11.sh"
source "$(dirname "$0")/soundserver.sh"

for c in pipewire wireplumber pipewire-pulse pactl parec pw-dump; do
    command -v "$c" >/dev/null || fail "$c is missing (packages pipewire, wireplumber, pipewire-pulse, pipewire-bin, pulseaudio-utils)"
done
[ -e /usr/share/alsa/alsa.conf.d/50-pipewire.conf ] || fail "pipewire-alsa is missing"

backend_start
start_bus
start_sound_server
mkdir -p "$HOME/ponto"

ringing() { is_taken_over && [ "$(now_ms)" -gt "$DEPART_MS" ]; }

# The tone table, as windows (ms past the second) of one frequency each.
declare -A PATTERN=(
    [01]="3000 40 450 1000 550 950"
    [02]="2000 40 450"
    [03]="1000 40 450"
    [04]="2000 40 200"
)
declare -A FIRST_HZ=([01]=3000 [02]=2000 [03]=1000 [04]=2000)

# Each pattern reaches the sink on each second of the ringing.
for tone in 01 02 03 04; do
    arm_before_departure 5 "$tone"
    wait_for 15 "the takeover" ringing
    TWID=$(taken_over_window)
    sleep 3.2
    heard=$(heard_since $((DEPART_MS - 500)) "${FIRST_HZ[$tone]}")
    [ -n "$heard" ] || fail "tone $tone: nothing at ${FIRST_HZ[$tone]} Hz reached the sink"
    log "tone $tone: first heard $((heard - DEPART_MS)) ms after the departure"
    why=$(pattern_on_seconds "$DEPART_MS" 3 ${PATTERN[$tone]}) || fail "tone $tone: $why"
    click_sair "$TWID"
    check_quiet
done

# Restarted between OK and the departure: every tone is heard all the same.
arm_before_departure 6 01
stop_sound_server
start_sound_server
wait_for 15 "the takeover" ringing
TWID=$(taken_over_window)
sleep 3.2
why=$(pattern_on_seconds "$DEPART_MS" 3 ${PATTERN[01]}) || fail "server restarted before the departure: $why"
click_sair "$TWID"
check_quiet
log "restarted before the departure: every tone heard"

# Restarted during the ringing: the tones come back within two seconds of
# the server, each on its second; one line on stderr for the loss.
arm_before_departure 5 01
wait_for 15 "the takeover" ringing
TWID=$(taken_over_window)
sleep 2
stop_sound_server
sleep 1
start_sound_server
back=$(now_ms)
wait_for 5 "the tones back at the sink" eval '[ -n "$(heard_since '"$back"' 3000)" ]'
heard=$(heard_since "$back" 3000)
[ $((heard - back)) -le 2000 ] || fail "the tones came back $((heard - back)) ms after the server"
# The recorder came back with the server: past its first bursts.
sleep 5.5
why=$(pattern_on_seconds $((heard + 2000)) 2 ${PATTERN[01]}) || fail "after the restart: $why"
log "restarted during the ringing: tones back $((heard - back)) ms after the server"
[ "$(grep -c . "$PONTO_ERR")" -le 1 ] || fail "more than one line on stderr: $(cat "$PONTO_ERR")"
click_sair "$TWID"

# The default sink switched while ringing (a headset plugged in): the tones
# follow it within two seconds.
pactl load-module module-null-sink sink_name=fone >/dev/null || fail "no second sink"
FONE_LOG=$ARTIFACTS/fone.log
record_sink fone "$FONE_LOG"
arm_before_departure 5 01
wait_for 15 "the takeover" ringing
TWID=$(taken_over_window)
sleep 1.5
pactl set-default-sink fone
switched=$(now_ms)
wait_for 5 "the tones at the new default sink" eval '[ -n "$(heard_since '"$switched"' 3000 "$FONE_LOG")" ]'
heard=$(heard_since "$switched" 3000 "$FONE_LOG")
[ $((heard - switched)) -le 2000 ] || fail "the tones reached the new default sink $((heard - switched)) ms after the switch"
log "default sink switched: tones there $((heard - switched)) ms later"
# The server frozen for a while, as a suspended machine leaves it, then on
# again: the tones come back with it.
kill -STOP "${SOUND_PIDS[0]}"
sleep 3
kill -CONT "${SOUND_PIDS[0]}"
resumed=$(now_ms)
wait_for 5 "the tones after the server's pause" eval '[ -n "$(heard_since '"$resumed"' 3000 "$FONE_LOG")" ]'
heard=$(heard_since "$resumed" 3000 "$FONE_LOG")
[ $((heard - resumed)) -le 2000 ] || fail "the tones came back $((heard - resumed)) ms after the server's pause"
# The recorder, paused with the server, catches up in bursts first.
sleep 5.5
why=$(PATTERN_LOG=$FONE_LOG pattern_on_seconds $((resumed + 2000)) 2 ${PATTERN[01]}) || fail "after the server's pause: $why"
log "server paused for 3 s: tones back $((heard - resumed)) ms after it, each on its second"
click_sair "$TWID"
pactl set-default-sink nulo

# Gone for good: the takeover goes on and says why in one line; "Sair" works.
arm_before_departure 5 01
wait_for 15 "the takeover" ringing
TWID=$(taken_over_window)
stop_sound_server
sleep 4
is_taken_over || fail "the takeover ended with the sound server"
read -r cx cy _ _ < <(client_geometry "$TWID")
wait_for 5 "the clock to go on" clock_moved "$cx" "$cy"
[ "$(grep -c . "$PONTO_ERR")" -eq 1 ] || fail "stderr has not exactly one line: $(cat "$PONTO_ERR")"
grep -q 'sem som' "$PONTO_ERR" || fail "stderr does not say the sound is gone: $(cat "$PONTO_ERR")"
log "server gone: $(cat "$PONTO_ERR")"
click_sair "$TWID"
start_sound_server

# The default sound: a departure time that does not convert is replaced by
# the tick, with the bell.
printf 'abc\r\n' >"$HOME/ponto/arqtxt.doc"
started=$(now_ms)
start_ponto
wait_main_window 20
wait_for 10 "the bell at the sink" eval '[ -n "$(awk -v t='"$started"' '"'"'$1 >= t && $2 > 500 { print; exit }'"'"' "$SINK_LOG")" ]'
log "the bell reached the sink"
kill "$PONTO_PID"
wait "$PONTO_PID" 2>/dev/null
untrack_pid "$PONTO_PID"

# Armed ten minutes ahead: no stream, and no more wake-ups than unarmed.
arm_before_departure 600 01
sleep 1
armed=$(wakeups 10)
streams=$(ponto_streams)
[ "$streams" -eq 0 ] || fail "armed ten minutes ahead, the program holds $streams stream(s): $(pw-dump | grep -B2 -A2 "$PONTO_PID" | head -20)"
kill "$PONTO_PID"
wait "$PONTO_PID" 2>/dev/null
untrack_pid "$PONTO_PID"
start_ponto
wait_main_window 20
wait_active
sleep 1
unarmed=$(wakeups 10)
log "wake-ups in 10 s: $armed armed ten minutes ahead, $unarmed unarmed"
[ "$armed" -le $((unarmed + unarmed / 2 + 5)) ] || fail "armed, $armed wake-ups in 10 s against $unarmed unarmed"
log "PASS"
