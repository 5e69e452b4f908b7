#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The takeover matrix on every X11 window manager, whatever ctest was told:
# bash tests/e2e/run_matrix.sh <path-to-ponto> [-j N] [window manager...]
# Runs desktop.sh once per window manager, N at a time (2 unless told; each
# has its own X server), then prints every cell's line and a WM x situation
# table. Fails when any cell fails. A failing window manager's log stays in
# ${TMPDIR:-/tmp}/ponto-e2e-<uid>/matrix.*/, its failed cells' screenshots
# and logs in ${TMPDIR:-/tmp}/ponto-e2e-<uid>/desktop_<wm>/.
set -u
export LC_ALL=C.UTF-8
here=$(cd "$(dirname "$0")" && pwd)
if [ $# -lt 1 ] || [ ! -x "$1" ]; then
    echo "usage: bash $0 <path-to-ponto> [-j N] [window manager...]" >&2
    exit 2
fi
ponto=$(readlink -f "$1")
shift
jobs=2
if [ "${1:-}" = -j ]; then
    jobs=$2
    shift 2
fi
wms=${*:-openbox xfwm4 metacity mutter kwin_x11 marco fluxbox icewm muffin awesome i3 spectrwm}
mkdir -p "${TMPDIR:-/tmp}/ponto-e2e-$(id -u)"
out=$(mktemp -d "${TMPDIR:-/tmp}/ponto-e2e-$(id -u)/matrix.XXXXXX")
t0=$(date +%s)

running=0
for wm in $wms; do
    if [ "$running" -ge "$jobs" ]; then
        wait -n
        running=$((running - 1))
    fi
    (
        bash "$here/desktop.sh" "$ponto" "$wm" >"$out/$wm.log" 2>&1
        echo $? >"$out/$wm.rc"
    ) &
    running=$((running + 1))
done
wait

failed=0
for wm in $wms; do
    grep -E '^(✔|✘|—) ' "$out/$wm.log"
    [ "$(cat "$out/$wm.rc" 2>/dev/null)" = 0 ] || failed=$((failed + 1))
done

# The table: one row per window manager, one column per cell.
cells=$(for wm in $wms; do grep -E '^(✔|✘|—) ' "$out/$wm.log" | awk '{ sub(/:$/, "", $3); print $3 }'; done | awk '!seen[$0]++')
width=$(for wm in WM $wms; do echo "${#wm}"; done | sort -n | tail -1)
printf "\n%-${width}s" WM
for c in $cells; do printf ' %s' "$c"; done
echo
for wm in $wms; do
    printf "%-${width}s" "$wm"
    for c in $cells; do
        mark=$(grep -E "^(✔|✘|—) $wm $c[ :]" "$out/$wm.log" | head -1 | cut -d' ' -f1)
        mark=${mark:--}
        # Padded by characters: ✔, ✘ and — are three bytes each.
        printf ' %s%*s' "$mark" $((${#c} - ${#mark})) ""
    done
    echo
done
echo
for wm in $wms; do
    [ "$(cat "$out/$wm.rc" 2>/dev/null)" != 0 ] || rm -f "$out/$wm.log" "$out/$wm.rc"
done
echo "wall time $(($(date +%s) - t0)) s for $(echo $wms | wc -w) window managers, $jobs at a time"
if [ "$failed" -eq 0 ]; then
    rm -rf "$out"
    rmdir "${out%/*}" 2>/dev/null
    exit 0
fi
echo "logs of the failing ones in $out"
exit 1
