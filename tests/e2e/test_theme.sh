#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The window under the themes users pick: Qt's default, qt6ct's "darker"
# Fusion scheme, the GTK platform theme with Adwaita:dark, and a
# high-contrast scheme (white on black) through qt6ct. Measured from
# screenshots of the real program, before the alarm and at the takeover:
# the clock's digits and each label stand off what is behind them by 4.5:1
# or more (WCAG), the colours the window fixes stay as they are, and what
# it does not fix (the field) takes the theme's colours.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/backend_x11.sh"
source "$(dirname "$0")/looks.sh"

PY=/usr/bin/python3
CONTRAST=$(dirname "$(readlink -f "$0")")/contrast.py
[ -e /usr/lib/x86_64-linux-gnu/qt6/plugins/platformthemes/libqt6ct.so ] ||
    ls /usr/lib/*/qt6/plugins/platformthemes/libqt6ct.so >/dev/null 2>&1 || fail "qt6ct is not installed"
ls /usr/lib/*/qt6/plugins/platformthemes/libqgtk3.so >/dev/null 2>&1 ||
    fail "Qt's GTK platform theme (qt6-gtk-platformtheme) is not installed"

backend_start
mkdir -p "$HOME/ponto" "$XDG_CONFIG_HOME/qt6ct"

# qt6ct's scheme files list the palette's colours in QPalette's role order:
# WindowText Button Light Midlight Dark Mid Text BrightText ButtonText Base
# Window Shadow Highlight HighlightedText Link LinkVisited AlternateBase
# NoRole ToolTipBase ToolTipText PlaceholderText.
hc='#ffffffff, #ff000000, #ffffffff, #ffc0c0c0, #ff808080, #ffa0a0a0, #ffffffff, #ffffffff, #ffffffff, #ff000000, #ff000000, #ffffffff, #ffffff00, #ff000000, #ff00ffff, #ffff00ff, #ff202020, #ff000000, #ff000000, #ffffffff, #ffc0c0c0'
printf '[ColorScheme]\nactive_colors=%s\ndisabled_colors=%s\ninactive_colors=%s\n' "$hc" "$hc" "$hc" >"$WORK/contrast.conf"

use_qt6ct() { # use_qt6ct <scheme file>
    printf '[Appearance]\ncolor_scheme_path=%s\ncustom_palette=true\nstyle=Fusion\nstandard_dialogs=default\n' "$1" \
        >"$XDG_CONFIG_HOME/qt6ct/qt6ct.conf"
    export QT_QPA_PLATFORMTHEME=qt6ct
}

# measure <png> <what> <x> <y> <w> <h> [least readable pixels]: fails
# unless the region's text stands off its background by 4.5:1 or more;
# prints the figures.
measure() {
    local out ratio readable
    out=$($PY "$CONTRAST" "$1" "$3" "$4" "$5" "$6") || fail "could not measure $2 in $1"
    read -r _ _ _ _ _ ratio _ readable <<<"$out"
    log "  $THEME: $2: $out"
    echo "$THEME|$2|$ratio" >>"$WORK/figures.txt"
    awk -v r="$ratio" 'BEGIN { exit !(r >= 4.5) }' || fail "$THEME: $2 reads at only $ratio:1 ($out)"
    [ "$readable" -ge "${7:-20}" ] || fail "$THEME: $2 has only $readable pixels that read ($out)"
}

# background_of <png> <x> <y> <w> <h>: the region's commonest colour.
background_of() { $PY "$CONTRAST" "$@" | awk '{ print $2 }'; }

themes=("default" "qt6ct darker" "gtk3 Adwaita:dark" "qt6ct high contrast")
for THEME in "${themes[@]}"; do
    unset QT_QPA_PLATFORMTHEME GTK_THEME
    case $THEME in
    "qt6ct darker") use_qt6ct /usr/share/qt6ct/colors/darker.conf; field_base=61,61,61 ;;
    "qt6ct high contrast") use_qt6ct "$WORK/contrast.conf"; field_base=0,0,0 ;;
    "gtk3 Adwaita:dark") export QT_QPA_PLATFORMTHEME=gtk3 GTK_THEME=Adwaita:dark; field_base= ;;
    *) field_base=255,255,255 ;;
    esac
    label=${THEME// /-}
    label=${label//:/-}

    printf '17:59\r\n' >"$HOME/ponto/arqtxt.doc"
    start_ponto '@2026-12-22 17:59:55'
    wait_main_window 20
    wait_active
    sleep 0.5
    read -r x y _ _ < <(client_geometry "$WID") || fail "no geometry for the window"
    f=$(looked_at "$label")
    log "$THEME, before the alarm: $f"
    [ "$(pixel_at "$f" $((x + 2)) $((y + 90)))" = 215,228,242 ] || fail "$THEME: the window is not its blue"
    [ "$(background_of "$f" $((x + 88)) $((y + 9)) 175 71)" = 240,240,240 ] || fail "$THEME: the clock panel is not its grey"
    measure "$f" "clock" $((x + 106)) $((y + 24)) 134 41 200
    measure "$f" "Horário da saída:" $((x + 62)) $((y + 101)) 100 13
    measure "$f" "Toque:" $((x + 329)) $((y + 0)) 41 13
    field=$(background_of "$f" $((x + 66)) $((y + 122)) 37 17)
    log "  $THEME: the field's face $field"
    [ -z "$field_base" ] || [ "$field" = "$field_base" ] || fail "$THEME: the field's face is $field, not the theme's $field_base"
    kill "$PONTO_PID"
    wait_exit 10

    take_over_soon
    sleep 1.5
    TWID=$(taken_over_window)
    read -r x y _ _ < <(client_geometry "$TWID") || fail "no geometry for the taken-over window"
    f=$(looked_at "$label-takeover")
    log "$THEME, taken over: $f"
    [ "$(background_of "$f" $((x + 88)) $((y + 9)) 175 71)" = 255,0,0 ] || fail "$THEME: the clock panel is not red"
    measure "$f" "clock at the takeover" $((x + 106)) $((y + 24)) 134 41 200
    measure "$f" "banner" $((x + 184)) $((y + 350)) 566 43 500
    measure "$f" "Horário da saída: at the takeover" $((x + 62)) $((y + 101)) 100 13
    click_sair "$TWID"
done
log "contrast (WCAG, text against what is behind it):"
awk -F'|' '{ printf "    %-22s %-36s %s:1\n", $1, $2, $3 }' "$WORK/figures.txt"
check_quiet
log "PASS"
