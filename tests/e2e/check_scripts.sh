#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Keeps the desktop test scripts readable by their names alone: no shell
# function takes the name of a command or builtin (a test calling `xdotool`
# gets xdotool), no function body is rewritten at run time (declare -f), each
# function is defined in one file only, and every backend file gives the same
# backend_* functions, each once. Reads the scripts; runs nothing.
# Usage: bash check_scripts.sh [folder with the scripts] [file sourcing lib.sh...]
set -u
shopt -s nullglob
dir=${1:-$(dirname "$0")}
shift
export LC_ALL=C
status=0
problem() { echo "check_scripts: $*" >&2; status=1; }

# "<file> <name>" for each function defined at the start of a line, however
# indented; awk's and python's functions in here-documents do not match.
definitions() {
    local f
    for f in "$@"; do
        sed -nE 's/^[[:space:]]*([A-Za-z_][A-Za-z0-9_]*)\(\)[[:space:]]*\{.*/\1/p' "$f" | sed "s|^|$f |"
    done
}

# Names of what the scripts run, whether or not this machine has it.
reserved="xdotool import convert xprop xwininfo xdpyinfo xlsclients wmctrl xmessage xlogo Xvfb grim swaymsg
dbus-daemon unshare setpriv pv python3 screenshot scrot xwd"

scripts=("$dir"/*.sh)
defs=$(definitions "${scripts[@]}")
others=$(definitions "$@")

while read -r file name; do
    [ -n "$name" ] || continue
    if [ -n "$(bash -c "type -t $name" 2>/dev/null)" ] || [[ " ${reserved//$'\n'/ } " == *" $name "* ]]; then
        problem "$file defines $name, which is also a command or builtin"
    fi
done <<<"$defs
$others"

grep -nE '^[^#]*(declare|typeset) +-[a-zA-Z]*f' "${scripts[@]}" "$@" | while read -r line; do
    echo "check_scripts: a function rewritten at run time: $line" >&2
    echo 1
done | grep -q 1 && status=1

# One file per name; the backend files each give the same set.
backends=("$dir"/backend_*.sh)
[ ${#backends[@]} -ge 2 ] || { problem "fewer than two backend files in $dir"; exit 1; }
while read -r count name; do
    case $name in backend_*) ;; *) problem "$name is defined $count times: $(awk -v n="$name" '$2 == n { printf "%s ", $1 }' <<<"$defs$([ -n "$others" ] && printf '\n%s' "$others")")" ;; esac
done < <(printf '%s\n%s\n' "$defs" "$others" | awk 'NF == 2 { print $2 }' | sort | uniq -c | awk '$1 > 1')
want=$(definitions "${backends[0]}" | awk '$2 ~ /^backend_/ { print $2 }' | sort)
[ -n "$want" ] || problem "${backends[0]} gives no backend_* function"
for b in "${backends[@]}"; do
    have=$(definitions "$b" | awk '$2 ~ /^backend_/ { print $2 }' | sort)
    [ "$have" = "$(sort -u <<<"$have")" ] || problem "$b defines a backend_* function twice"
    [ "$(sort -u <<<"$have")" = "$want" ] ||
        problem "$b gives $(echo $have), not the same as ${backends[0]}: $(echo $want)"
done
grep -lE '^[[:space:]]*backend_[A-Za-z0-9_]*\(\)' "${scripts[@]}" "$@" | grep -v '/backend_[^/]*\.sh$' |
    while read -r f; do echo "check_scripts: $f defines a backend_* function outside a backend file" >&2; echo 1; done |
    grep -q 1 && status=1
exit $status
