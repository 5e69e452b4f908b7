#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Started where there is no display to open (no session at all, a DISPLAY no
# server answers, a Wayland socket that is not there), the program says in
# Portuguese that it needs a graphical session and ends with status 1: no
# abort, no window, and not Qt's advice to reinstall it.
source "$(dirname "$0")/lib.sh"

# A display number with no server behind it, here or in an abstract socket.
for n in $(seq 170 250); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] || x_answers ":$n" || break
done
x_answers ":$n" && fail "no display free of a server from :170 to :250"

# label | environment the program starts with (besides HOME and the rest lib.sh sets)
cases=(
    "no session at all|"
    "DISPLAY with no server|DISPLAY=:$n"
    "xcb asked for, no DISPLAY|QT_QPA_PLATFORM=xcb"
    "Wayland asked for, no compositor|QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=ponto-no-such-socket"
    "Wayland socket gone, X11 preferred|WAYLAND_DISPLAY=ponto-no-such-socket XDG_SESSION_TYPE=wayland"
)
for c in "${cases[@]}"; do
    label=${c%%|*}
    read -ra vars <<<"${c#*|}"
    status=0
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "${vars[@]}" timeout 20 "$PONTO" >"$WORK/out" 2>"$PONTO_ERR" || status=$?
    log "$label: status $status; $(tr '\n' ' ' <"$PONTO_ERR")"
    [ "$status" -eq 1 ] || fail "$label: status $status, not 1"
    grep -qx 'ponto: nenhuma tela disponível: o Ponto Eletrônico precisa de uma sessão gráfica (X11 ou Wayland).' "$PONTO_ERR" ||
        fail "$label: no word that a graphical session is needed: $(cat "$PONTO_ERR")"
    ! grep -q 'Reinstalling' "$PONTO_ERR" || fail "$label: Qt's advice to reinstall is shown"
    [ ! -s "$WORK/out" ] || fail "$label: writes to standard output: $(cat "$WORK/out")"
done
log "PASS"
