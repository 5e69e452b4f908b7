# SPDX-License-Identifier: MIT
# The accessibility bus a screen reader finds on a desktop, for the desktop
# tests that read the program as one does. Sourced after lib.sh and a
# backend (a session bus must be running).
#   start_a11y_bus   at-spi2-core's bus and registry, with the switch a
#                    screen reader turns on (Qt then talks to the bus)
#   read_tree <file> the program's tree (atspi_tree.py tree), once it
#                    lists OK; fails until then
ATSPI_PY=/usr/bin/python3
ATSPI_TREE=$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/atspi_tree.py

a11y_bus_answers() {
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null
}

start_a11y_bus() {
    local launcher=/usr/libexec/at-spi-bus-launcher
    $ATSPI_PY -c 'import pyatspi' 2>/dev/null || fail "python3-pyatspi is not installed"
    [ -x "$launcher" ] || fail "at-spi2-core's $launcher is not installed"
    unset NO_AT_BRIDGE
    "$launcher" --launch-immediately >"$WORK/a11y.log" 2>&1 &
    track_pid "$!"
    wait_for 10 "the accessibility bus" a11y_bus_answers
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.freedesktop.DBus.Properties.Set \
        string:org.a11y.Status string:ScreenReaderEnabled variant:boolean:true >/dev/null ||
        fail "could not turn the screen reader's switch on"
}

read_tree() {
    $ATSPI_PY "$ATSPI_TREE" tree ponto 15 >"$1" 2>>"$WORK/atspi.err" && grep -q '|push button|OK|' "$1"
}
