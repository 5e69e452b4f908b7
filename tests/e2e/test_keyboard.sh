#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A keyboard user's day: the focus starts on OK; Tab to the field, type the
# time, Shift+Tab back to OK and press Return (then, another time, the
# keypad's Enter): the time is saved and the alarm armed.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/backend_x11.sh"

backend_start
mkdir -p "$HOME/ponto"

# confirm_with <key> <digits> <saved>: the whole round through the keyboard.
confirm_with() {
    printf '18:00\r\n' >"$HOME/ponto/arqtxt.doc"
    start_ponto
    wait_main_window 20
    wait_active
    sleep 0.5
    backend_key Tab Home
    backend_type "$2"
    backend_key shift+Tab "$1"
    wait_for 5 "$1 on OK to save '$3' CR LF" saved_is "$3\r\n"
    log "$1 on OK saved $3"
    backend_key alt+F4
    expect_exit Alt+F4
    check_quiet
}

confirm_with Return 1745 17:45
confirm_with KP_Enter 0930 09:30
log "PASS"
