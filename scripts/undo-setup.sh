#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Removes, with their configuration, the packages scripts/setup.sh brought in
# (setup-installed.txt beside scripts/ lists them, named or pulled in), but
# none that something installed besides them still depends on.
#   bash scripts/undo-setup.sh [apt-get option…]   (-y: ask nothing)
# apt's autoremove keeps a package while another one recommends or suggests
# it, and the set-up's packages recommend one another (systemd, dbus, gcc…):
# here they count for nothing. That must never meet the packages the machine
# had before, or installed since, as a dependency only: recommended by
# something, they would go as well. For the autoremove they are marked as
# installed by hand, and set back after it.
# As root it removes; otherwise through sudo; where there is no sudo, or sudo
# does not let this user in, it prints the command to run as root and exits
# with status 1.
set -euo pipefail

record=$(cd "$(dirname "$0")/.." && pwd)/setup-installed.txt
[ -s "$record" ] || { echo "undo-setup.sh: no $record: setup.sh installed nothing from here" >&2; exit 1; }

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null && { sudo -n true 2>/dev/null || sudo -v; }; then
  as_root=(sudo)
else
  {
    echo "undo-setup.sh: removing packages needs root, and there is no sudo that lets you in."
    echo "Run this as root:"
    echo
    printf '  bash %q\n' "$(cd "$(dirname "$0")" && pwd)/undo-setup.sh"
    echo
  } >&2
  exit 1
fi

# Installed packages by name, as apt-mark names them (no native architecture).
installed() {
  dpkg-query -W -f='${db:Status-Abbrev} ${binary:Package}\n' |
    awk -v native=":$(dpkg --print-architecture)" '$1 == "ii" { sub(native "$", "", $2); print $2 }' | LC_ALL=C sort
}
# minus <list> <list>: the lines of the first that are not in the second.
minus() { LC_ALL=C comm -23 <(LC_ALL=C sort -u <<<"$1") <(LC_ALL=C sort -u <<<"$2"); }

all=$(installed)
brought=$(LC_ALL=C comm -12 <(LC_ALL=C sort -u "$record") <(echo "$all"))
if [ -z "$brought" ]; then
  echo "undo-setup.sh: none of the packages setup.sh installed is still there"
  rm -f -- "$record"
  exit 0
fi
auto=$(apt-mark showauto | LC_ALL=C sort)
others_auto=$(minus "$auto" "$brought")
brought_manual=$(minus "$brought" "$auto")

mark() {
  local how=$1 list=$2
  [ -z "$list" ] || "${as_root[@]}" apt-mark "$how" $list >/dev/null
}
# Whatever happens to the autoremove (refused at its question, say), the
# marks of the packages that stay are set back.
restore() {
  mark auto "$others_auto"
  mark manual "$(LC_ALL=C comm -12 <(echo "$brought_manual") <(installed))"
}
trap restore EXIT
mark manual "$others_auto"
mark auto "$brought"
"${as_root[@]}" apt-get autoremove --purge \
  -o APT::AutoRemove::RecommendsImportant=0 -o APT::AutoRemove::SuggestsImportant=0 "$@"

# What is left of the list stays because something else depends on it, or
# because apt keeps it once installed (the init system, systemd-sysv, and
# what it needs): it is noted for another undo.
left=$(LC_ALL=C comm -12 <(echo "$brought") <(installed))
if [ -n "$left" ]; then
  echo "$left" >"$record"
  echo "undo-setup.sh: $(wc -l <<<"$left") package(s) stay, needed by other packages or kept by apt: $(echo $left)"
else
  rm -f -- "$record"
fi
