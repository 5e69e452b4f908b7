#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The takeover under each Wayland compositor, the program on its XWayland:
# every situation of situations.sh, one fresh program each, printed as a
# matrix of ✔ and ✘ with the reasons.
#
#   bash tests/e2e/wayland_matrix.sh <path-to-ponto>
#
# WL_MATRIX picks the columns (default: kwin sway sway_float weston mutter;
# sway_float is sway with the user's settings SWAY_FLOAT_LINES below,
# sway_floatonly and sway_focusonly with one of them),
# WL_SITUATIONS the rows. A compositor whose X window manager does not
# support _NET_WM_STATE_ABOVE (weston, sway) can never keep the window
# above: such a cell is still checked for everything else and for "Sair",
# and marked "✘ gap". "n/a": the situation itself cannot be set up there
# (no minimising, no desktops, tiling keeps windows apart). The script's
# status is 1 when any cell is ✘; it measures, it is not a test.

SWAY_FLOAT_LINES='for_window [class="ponto"] floating enable
focus_on_window_activation focus'

if [ -z "${WL_COMPOSITOR:-}" ]; then
    export LC_ALL=C.UTF-8
    [ $# -ge 1 ] && [ -x "$1" ] || { echo "usage: bash $0 <path-to-ponto>" >&2; exit 2; }
    self=$(readlink -f "$0")
    out=${TMPDIR:-/tmp}/ponto-e2e-$(id -u)/wayland_matrix.txt
    mkdir -p "${out%/*}"
    : >"$out"
    unexpected=0
    for col in ${WL_MATRIX:-kwin sway sway_float weston mutter}; do
        comp=${col%%_*}
        case $col in
        sway_float) extra=$SWAY_FLOAT_LINES ;;
        sway_floatonly) extra=$(sed -n 1p <<<"$SWAY_FLOAT_LINES") ;;
        sway_focusonly) extra=$(sed -n 2p <<<"$SWAY_FLOAT_LINES") ;;
        *) extra="" ;;
        esac
        t0=$(date +%s)
        WL_COMPOSITOR=$comp E2E_WM_LABEL=$col SWAY_EXTRA=$extra E2E_NAME=wayland_matrix_$col \
            bash "$self" "$@" 2>&1 | tee -a "$out" | grep -E '^(✔|✘|—|FAIL|\[.*(up:|ponto started, pid [0-9]+$))' | grep -v 'ponto started'
        rc=${PIPESTATUS[0]}
        echo "   $col: $(($(date +%s) - t0)) s wall, status $rc" | tee -a "$out"
        [ "$rc" -eq 0 ] || unexpected=$((unexpected + 1))
    done
    echo
    printf '%-18s' situation
    cols=${WL_MATRIX:-kwin sway sway_float weston mutter}
    for col in $cols; do printf '%-15s' "$col"; done
    echo
    for s in ${WL_SITUATIONS:-plain workspace fullscreen maximised minimised overlapping minimised_ringing}; do
        printf '%-18s' "$s"
        for col in $cols; do
            line=$(grep -E "^(✔|✘|—) $col $s[ :]" "$out" | tail -1)
            case $line in
            ✔*GAP:*) mark="✘ gap" ;;
            ✔*) mark="✔" ;;
            —*) mark="n/a" ;;
            *"waiting for: the window to be minimised"* | *"waiting for: desktop 1 to be"* | *"does not overlap ponto's"*) mark="n/a" ;;
            ✘*) mark="✘" ;;
            *) mark="-" ;;
            esac
            # Padded by characters: ✔ and ✘ are three bytes each.
            printf '%s%*s' "$mark" $((15 - ${#mark})) ""
        done
        echo
    done
    echo "(lines with the reasons: $out)"
    exit $((unexpected > 0))
fi

case $WL_COMPOSITOR in
kwin | sway | weston | mutter | cage) ;;
*) echo "unknown compositor '$WL_COMPOSITOR' (known: kwin sway weston mutter cage)" >&2; exit 2 ;;
esac
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/backend_$WL_COMPOSITOR.sh"
source "$(dirname "$0")/situations.sh"

# What no program can get from this compositor: staying above, when its X
# window manager does not list _NET_WM_STATE_ABOVE. A cell missing only that
# goes on to "Sair" and is marked as a gap.
ABOVE_GAP=noted

backend_start

log "X window manager supports: $(xprop -root _NET_SUPPORTED | sed 's/.*= *//; s/_NET_WM_STATE_//g')"
for s in ${WL_SITUATIONS:-plain workspace fullscreen maximised minimised overlapping minimised_ringing}; do
    run_cell "$s" "situation_$s"
done
log "$CELLS_PASSED passed, $CELLS_FAILED failed"
failed=0
for line in "${CELL_LINES[@]}"; do
    case $line in ✘*) failed=$((failed + 1)) ;; esac
done
exit $((failed > 0))
