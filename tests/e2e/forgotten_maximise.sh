#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A window manager that takes the first request to maximise the window, or
# (another time) to keep it above, for done and never does it, then takes
# every later "add" for nothing (as Enlightenment 0.25 now and then does):
# the takeover's next tick asks for that state off, then on, and the window
# is maximised and above. Under one that does each at once, the takeover
# never asks for a state it has off, nor for a maximising off right after Qt
# asked for it anew (the user un-maximised the window while it rang), nor,
# under one that has shown nothing yet a second on, for anything off.
# Usage: bash forgotten_maximise.sh <path-to-ponto> <path-to-forgetful_wm>
E2E_NAME=forgotten_maximise
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/backend_x11.sh"
WM_BIN=$2
[ -x "$WM_BIN" ] || fail "no window manager to test with at '$WM_BIN'"

start_x
mkdir -p "$HOME/ponto"
# removals <mode> <state>: requests to take the state off after the first
# to add it (Qt takes "above" off itself as it first asks for it).
removals() {
    awk -v s="$2" '$2 == s && $1 == "add" { on = 1 } $2 == s && $1 == "remove" && on { n++ } END { print n + 0 }' \
        "$WORK/wm-$1.log"
}

for mode in maximise above prompt slow; do
    "$WM_BIN" "$mode" >"$WORK/wm-$mode.log" 2>&1 &
    wm=$!
    track_pid "$wm"
    wait_for 5 "the $mode window manager to start" grep -q '^ready' "$WORK/wm-$mode.log"
    # 17:59 saved and the clock past it: the takeover comes at the first tick
    # after OK.
    printf '17:59\r\n' >"$HOME/ponto/arqtxt.doc"
    start_ponto '@2026-12-22 17:59:57'
    wait_main_window 20
    press_ok "$WID"
    # The tick that takes over, then the one that asks again: two seconds;
    # the slow one's 1.5 s; and a margin.
    wait_for 5 "the window to be maximised and above under the $mode window manager" is_taken_over
    log "$mode: taken over; state requests: $(paste -sd ',' "$WORK/wm-$mode.log")"
    case $mode in
    maximise) lost=MAXIMIZED kept=ABOVE ;;
    above) lost=ABOVE kept=MAXIMIZED ;;
    prompt | slow) lost="" kept="MAXIMIZED ABOVE"; sleep 3 ;; # each tick looks at the state again
    esac
    [ -z "$lost" ] || [ "$(removals "$mode" "$lost")" -ge 1 ] || fail "$lost taken, yet never asked off then on"
    for state in $kept; do
        [ "$(removals "$mode" "$state")" = 0 ] ||
            fail "asked $(removals "$mode" "$state") times to take off $state, which the window manager showed"
    done
    if [ "$mode" = prompt ]; then
        # The user un-maximises it while it rings: the next tick asks Qt to
        # maximise it anew, and nothing asks for it off after that.
        wmctrl -i -r "$WID" -b remove,maximized_vert,maximized_horz
        wait_for 3 "the user's un-maximise to reach the window manager" eval '[ "$(removals prompt MAXIMIZED)" = 1 ]'
        wait_for 3 "the window maximised again after the user un-maximised it" is_taken_over
        sleep 2
        [ "$(removals prompt MAXIMIZED)" = 1 ] ||
            fail "asked $(($(removals prompt MAXIMIZED) - 1)) times to take off a maximising Qt had just asked for"
    fi
    click_sair "$(taken_over_window)"
    kill "$wm"
    wait "$wm" 2>/dev/null
    untrack_pid "$wm"
done
log "a forgotten maximising and \"above\" asked again off then on; shown ones never taken off"
