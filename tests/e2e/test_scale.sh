#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A scaled desktop (QT_SCALE_FACTOR 1.5, 2 and 4 on a 1280 x 1024 screen):
# before the alarm the window lies wholly on the screen, every control on
# it; at the takeover the banner and "Sair" are whole on the screen and
# inside the window. Where each control is comes from the program's AT-SPI
# tree (Qt gives its extents in its own scaled pixels or in the screen's:
# the window's own extents beside its X geometry tell which).
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/backend_x11.sh"
source "$(dirname "$0")/atspi.sh"
source "$(dirname "$0")/looks.sh"

backend_start
start_a11y_bus
mkdir -p "$HOME/ponto"
read -r ROOT_W ROOT_H < <(xwininfo -root | awk -F: '/^ *Width/ { w = $2 + 0 } /^ *Height/ { h = $2 + 0 } END { print w, h }')

# outside <tree> <x> <y> <w> <h>: the shown objects of the tree (but the
# application and the closed tone list) not wholly within that rectangle of
# the screen, in X pixels, one a line.
outside() {
    awk -F'|' -v u="$UNIT" -v X="$2" -v Y="$3" -v W="$4" -v H="$5" '
        $1 == 0 || $5 !~ /showing/ || $2 == "list item" || $2 == "list" || $6 == "" { next }
        { split($6, e, ",")
          x = e[1] * u; y = e[2] * u; w = e[3] * u; h = e[4] * u
          if (x < X - 1 || y < Y - 1 || x + w > X + W + 1 || y + h > Y + H + 1) print $2 " \"" $3 "\" at " $6 }' "$1"
}

# The unit of the tree's extents: X pixels per one of them, from the window.
unit_of() {
    local tree=$1 cw=$2 fw
    fw=$(awk -F'|' '$2 == "frame" && $3 == "Ponto Eletrônico" { split($6, e, ","); print e[3] }' "$tree")
    [ -n "$fw" ] && [ "$fw" -gt 0 ] || fail "the tree gives the window no extents"
    awk -v c="$cw" -v f="$fw" 'BEGIN { u = c / f; printf "%.4f", (u > 1.2 ? u : 1) }'
}

for scale in 1.5 2 4; do
    export QT_SCALE_FACTOR=$scale
    printf '17:59\r\n' >"$HOME/ponto/arqtxt.doc"
    start_ponto '@2026-12-22 17:59:55'
    wait_main_window 20
    wait_active
    sleep 0.5
    read -r cx cy cw ch < <(client_geometry "$WID") || fail "no geometry for the window"
    read -r fl fr ft fb < <(frame_extents "$WID") || fail "no frame extents"
    log "at $scale: client ${cw}x$ch at $cx,$cy, frame $fl,$fr,$ft,$fb: $(looked_at "scale-$scale")"
    [ $((cx - fl)) -ge 0 ] && [ $((cy - ft)) -ge 0 ] && [ $((cx + cw + fr)) -le "$ROOT_W" ] &&
        [ $((cy + ch + fb)) -le "$ROOT_H" ] || fail "at $scale the window is not wholly on the screen"
    wait_for 20 "the program's AT-SPI tree" read_tree "$WORK/before-$scale.txt"
    cp "$WORK/before-$scale.txt" "$ARTIFACTS/"
    UNIT=$(unit_of "$WORK/before-$scale.txt" "$cw")
    grep -q '|combo box|Toque:|' "$WORK/before-$scale.txt" || fail "at $scale the tree has no tone selector"
    off=$(outside "$WORK/before-$scale.txt" 0 0 "$ROOT_W" "$ROOT_H")
    [ -z "$off" ] || fail "at $scale, before the takeover, off the screen: $off"

    # OK where the window's design has it, in the window's own scale.
    design=$(awk -v c="$cw" 'BEGIN { printf "%.4f", c / 376 }')
    UI_SCALE=$design press_ok "$WID"
    wait_for 10 "the window to go maximised and above at $scale" is_taken_over
    sleep 1.5
    TWID=$(taken_over_window)
    read -r cx cy cw ch < <(client_geometry "$TWID") || fail "no geometry for the taken-over window"
    log "at $scale, taken over: client ${cw}x$ch at $cx,$cy: $(looked_at "scale-$scale-takeover")"
    wait_for 20 "the program's AT-SPI tree at the takeover" read_tree "$WORK/during-$scale.txt"
    cp "$WORK/during-$scale.txt" "$ARTIFACTS/"
    UNIT=$(unit_of "$WORK/during-$scale.txt" "$cw")
    # Where the window is on the screen: none of it above or left of the
    # screen's corner, nor past its edges.
    x0=$((cx > 0 ? cx : 0)) y0=$((cy > 0 ? cy : 0))
    x1=$((cx + cw < ROOT_W ? cx + cw : ROOT_W)) y1=$((cy + ch < ROOT_H ? cy + ch : ROOT_H))
    for what in '|push button|Sair|' '|alert|Horário da Saída no Ponto Eletrônico!|'; do
        grep -F "$what" "$WORK/during-$scale.txt" | grep showing >"$WORK/one.txt" || fail "at $scale no shown $what"
        off=$(outside "$WORK/one.txt" "$x0" "$y0" $((x1 - x0)) $((y1 - y0)))
        [ -z "$off" ] || fail "at $scale, at the takeover, not whole on the screen and in the window: $off"
    done
    read -r sx sy < <(awk -F'|' -v u="$UNIT" '$2 == "push button" && $3 == "Sair" {
        split($6, e, ","); printf "%d %d\n", (e[1] + e[3] / 2) * u, (e[2] + e[4] / 2) * u }' "$WORK/during-$scale.txt")
    backend_click "$sx" "$sy"
    expect_exit "Sair at $scale"
done
unset QT_SCALE_FACTOR
check_quiet
log "PASS"
