#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A screen reader's view of the window, read from the real program's AT-SPI
# tree (at-spi2-core's bus, python3-pyatspi) as Orca reads it, with the
# reader's switch on the bus turned on as Orca turns it: before the alarm,
# the clock a label showing the time, the field and the tone selector named
# by their labels, OK named, no hidden control; at the takeover "Sair"
# there, the focus on a named control and the banner announced (an alert
# that is shown).
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/backend_x11.sh"
source "$(dirname "$0")/atspi.sh"

backend_start
start_a11y_bus

mkdir -p "$HOME/ponto"
printf '17:59\r\n' >"$HOME/ponto/arqtxt.doc"
start_ponto '@2026-12-22 17:59:55'
wait_main_window 20
wait_active

wait_for 20 "the program's AT-SPI tree" read_tree "$WORK/before.txt"
cp "$WORK/before.txt" "$ARTIFACTS/before.txt"
log "before the takeover:"
sed 's/^/    /' "$WORK/before.txt"

# objects_named <file> <role> <name>: how many objects have that role and name.
objects_named() { awk -F'|' -v r="$2" -v n="$3" '$2 == r && $3 == n' "$1" | wc -l; }
check_before() {
    local f=$1
    [ "$(objects_named "$f" frame 'Ponto Eletrônico')" = 1 ] || fail "the window is not one frame named \"Ponto Eletrônico\""
    awk -F'|' '$2 == "label" && $3 ~ /^17:59:5[5-9]$|^18:00:0[0-9]$/ {n++} END {exit n != 1}' "$f" ||
        fail "no label whose text is the time (17:59:5x)"
    [ "$(objects_named "$f" 'push button' OK)" = 1 ] || fail "OK is not one button named \"OK\""
    [ "$(objects_named "$f" 'combo box' 'Toque:')" = 1 ] || fail "the tone selector is not named by its label \"Toque:\""
    # The field: one text object, named by its label, holding the saved 17:59.
    local named shown
    named=$(awk -F'|' '$2 != "label" && $3 == "Horário da saída:"' "$f" | wc -l)
    shown=$(awk -F'|' '$4 == "17:59"' "$f" | wc -l)
    [ "$named" -ge 1 ] || fail "no control named \"Horário da saída:\""
    [ "$named" = 1 ] && [ "$shown" = 1 ] && [ "$(objects_named "$f" text 'Horário da saída:')" = 1 ] &&
        awk -F'|' '$2 == "text" && $3 == "Horário da saída:" && $4 == "17:59"' "$f" | grep -q . ||
        fail "the field is not one text object named \"Horário da saída:\" that holds 17:59"
    ! grep -q '|Sair|' "$f" || fail "the hidden \"Sair\" is exposed"
    ! grep -qE '\|radio button\||\|Desligado\||\|Ligado\|' "$f" || fail "a hidden radio button is exposed"
    ! grep -q '14:15:00' "$f" || fail "the hidden alarm-time text is exposed"
    ! grep -q '|alert|' "$f" || fail "the banner is exposed before the takeover"
}
check_before "$WORK/before.txt"

# The takeover, with a reader listening.
$ATSPI_PY "$ATSPI_TREE" events ponto 8 >"$WORK/events.txt" 2>>"$WORK/atspi.err" &
LISTENER=$!
track_pid "$LISTENER"
wait_for 10 "the event listener" grep -q listening "$WORK/events.txt"
press_ok "$WID"
wait_for 10 "the window to go maximised and above" is_taken_over
sleep 1
wait_for 20 "the program's AT-SPI tree at the takeover" read_tree "$WORK/during.txt"
cp "$WORK/during.txt" "$ARTIFACTS/during.txt"
log "during the takeover:"
sed 's/^/    /' "$WORK/during.txt"
wait "$LISTENER"
untrack_pid "$LISTENER"
cp "$WORK/events.txt" "$ARTIFACTS/events.txt"
log "events a reader heard:"
sed 's/^/    /' "$WORK/events.txt"

f=$WORK/during.txt
awk -F'|' '$2 == "push button" && $3 == "Sair" && $5 ~ /showing/' "$f" | grep -q . || fail "no shown button \"Sair\""
awk -F'|' '$2 == "alert" && $3 == "Horário da Saída no Ponto Eletrônico!" && $5 ~ /showing/' "$f" | grep -q . ||
    fail "the banner is no shown alert"
focused=$(awk -F'|' '$5 ~ /focused/' "$f")
[ -n "$focused" ] || fail "nothing has the focus at the takeover"
awk -F'|' '$5 ~ /focused/ && $3 == ""' "$f" | grep -q . && fail "the focus is on an unnamed object: $focused"
! grep -qE '\|radio button\||14:15:00' "$f" || fail "a hidden control is exposed at the takeover"
grep -q '^event|object:state-changed:showing|alert|Horário da Saída no Ponto Eletrônico!$' "$WORK/events.txt" ||
    fail "the banner was not announced: no alert shown among the events"
grep -qE '^event\|(object:state-changed:focused|focus:)\|[^|]*\|.+$' "$WORK/events.txt" ||
    fail "no named object took the focus"
check_quiet
log "PASS"
