#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# scripts/setup.sh, then scripts/undo-setup.sh, against a fake package world
# on a PATH of their own (id, sudo, dpkg, dpkg-query, apt-mark, apt-get and
# update-alternatives): an apt-get whose install marks what it pulls in as
# automatic and whose autoremove keeps what manual packages depend on, and
# what they recommend or suggest unless told otherwise. After the undo the
# machine has exactly the packages, and marks, it had before the set-up,
# though one of its own packages suggests a package the set-up brought and
# one of its automatic ones is kept only by a recommendation; a package
# installed since that needs one of the set-up's keeps it; an autoremove
# refused at its question changes no mark; and without a sudo that lets the
# user in, nothing changes and the command to run as root is printed.
set -uo pipefail

here=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
problems=0
fail() { echo "test_undo_setup: $*" >&2; problems=$((problems + 1)); }

# The fakes' state in $STATE: uid, sudo (yes, no), installed and auto (names,
# one a line), relations ("package depends|recommends|suggests package"),
# refuse (present: the autoremove is refused at its question).
export STATE=$scratch/state
fakes=$scratch/fakes
mkdir -p "$fakes"
cat >"$fakes/id" <<'EOF'
#!/bin/sh
[ "$1" = -u ] && cat "$STATE/uid"
EOF
cat >"$fakes/sudo" <<'EOF'
#!/bin/sh
[ "$(cat "$STATE/sudo")" = yes ] || { echo "Sorry, user plain may not run sudo on host." >&2; exit 1; }
[ "$1" = -v ] && exit 0
[ "$1" = -n ] && shift
echo 0 >"$STATE/uid"
env "$@"; status=$?
echo 1000 >"$STATE/uid"
exit $status
EOF
cat >"$fakes/dpkg" <<'EOF'
#!/bin/sh
[ "$1" = --print-architecture ] && echo amd64
EOF
# dpkg names a Multi-Arch: same package with its architecture (libc6:amd64).
cat >"$fakes/dpkg-query" <<'EOF'
#!/bin/sh
case $2 in
  *Status-Abbrev*) sed 's/^/ii  /; s/^ii  libc6$/ii  libc6:amd64/' "$STATE/installed"; exit 0 ;;
esac
for p; do :; done
grep -qx -- "$p" "$STATE/installed" && printf 'install ok installed'
EOF
cat >"$fakes/update-alternatives" <<'EOF'
#!/bin/sh
exit 2
EOF
cat >"$fakes/apt-mark" <<'EOF'
#!/bin/bash
how=$1; shift
case $how in
  showauto) cat "$STATE/auto"; exit 0 ;;
esac
[ "$(cat "$STATE/uid")" = 0 ] || exit 100
for p; do
  grep -qx -- "$p" "$STATE/installed" || { echo "E: $p is not installed" >&2; exit 100; }
  grep -vx -- "$p" "$STATE/auto" >"$STATE/auto.new"; mv "$STATE/auto.new" "$STATE/auto"
  [ "$how" = auto ] && echo "$p" >>"$STATE/auto"
done
exit 0
EOF
cat >"$fakes/apt-get" <<'EOF'
#!/bin/bash
echo "apt-get uid=$(cat "$STATE/uid") $*" >>"$STATE/calls"
[ "$(cat "$STATE/uid")" = 0 ] || exit 100
is_installed() { grep -qx -- "$1" "$STATE/installed"; }
related() { awk -v p="$1" -v k="$2" '$1 == p && $2 == k { print $3 }' "$STATE/relations"; }
case $1 in
  update) ;;
  install)
    todo=()
    for p; do
      case $p in -* | install) continue ;; esac
      is_installed "$p" || echo "$p" >>"$STATE/installed"
      grep -vx -- "$p" "$STATE/auto" >"$STATE/auto.new"; mv "$STATE/auto.new" "$STATE/auto"
      todo+=("$p")
    done
    while [ ${#todo[@]} -gt 0 ]; do
      p=${todo[0]}; todo=("${todo[@]:1}")
      for d in $(related "$p" depends); do
        is_installed "$d" && continue
        echo "$d" >>"$STATE/installed"; echo "$d" >>"$STATE/auto"; todo+=("$d")
      done
    done
    ;;
  autoremove)
    kinds="depends recommends suggests"
    for o; do
      case $o in
        APT::AutoRemove::RecommendsImportant=0) kinds=${kinds/recommends/} ;;
        APT::AutoRemove::SuggestsImportant=0) kinds=${kinds/suggests/} ;;
      esac
    done
    mapfile -t keep < <(grep -vxFf "$STATE/auto" "$STATE/installed")
    for ((i = 0; i < ${#keep[@]}; i++)); do
      for k in $kinds; do
        for d in $(related "${keep[i]}" "$k"); do
          is_installed "$d" && ! printf '%s\n' "${keep[@]}" | grep -qx -- "$d" && keep+=("$d")
        done
      done
    done
    gone=$(grep -vxFf <(printf '%s\n' "${keep[@]}") "$STATE/installed")
    [ -z "$gone" ] && exit 0
    [ -e "$STATE/refuse" ] && { echo "Abort."; exit 1; }
    echo "Removing: $(echo $gone)"
    printf '%s\n' "${keep[@]}" | grep -xFf - "$STATE/installed" >"$STATE/installed.new"
    mv "$STATE/installed.new" "$STATE/installed"
    grep -xFf "$STATE/installed" "$STATE/auto" >"$STATE/auto.new"; mv "$STATE/auto.new" "$STATE/auto"
    ;;
esac
exit 0
EOF
chmod +x "$fakes"/*
tools=$scratch/tools
mkdir -p "$tools"
for t in bash env grep sed dirname cat awk sort comm wc mv rm; do ln -s "$(command -v "$t")" "$tools/$t"; done
# The same without sudo.
nosudo=$scratch/nosudo
mkdir -p "$nosudo"
for f in "$fakes"/*; do [ "${f##*/}" = sudo ] || ln -s "$f" "$nosudo/"; done

# Copies of the scripts, so the record lands in the scratch folder.
mkdir -p "$scratch/checkout/scripts"
cp "$here/scripts/setup.sh" "$here/scripts/undo-setup.sh" "$scratch/checkout/scripts/"
record=$scratch/checkout/setup-installed.txt

# The machine before the set-up: apt suggests dpkg-dev and git recommends
# less (there) and patch (not there); dpkg-dev, which the set-up pulls in,
# recommends gcc. Through a chain of such relations apt's own autoremove
# keeps most of what the set-up brought.
fresh_machine() {
  rm -rf "$STATE" "$record"
  mkdir -p "$STATE"
  echo 0 >"$STATE/uid"
  echo yes >"$STATE/sudo"
  printf '%s\n' base-files apt git less libc6 >"$STATE/installed"
  printf '%s\n' less libc6 >"$STATE/auto"
  cat >"$STATE/relations" <<'EOF'
apt depends libc6
apt suggests dpkg-dev
git recommends less
git recommends patch
qt6-base-dev depends libqt6core6
libqt6core6 depends libc6
pkg-config depends dpkg-dev
dpkg-dev depends patch
dpkg-dev recommends gcc
g++ depends gcc
app depends libqt6core6
EOF
  : >"$STATE/calls"
}
snapshot() { echo "installed: $(sort "$STATE/installed" | tr '\n' ' ')auto: $(sort "$STATE/auto" | tr '\n' ' ')"; }

# set_up <uid>: the set-up for running, as root or through sudo.
set_up() {
  echo "$1" >"$STATE/uid"
  PATH=$fakes:$tools bash "$scratch/checkout/scripts/setup.sh" run >"$scratch/setup.out" 2>&1 ||
    fail "setup.sh failed: $(cat "$scratch/setup.out")"
}
# undo <path> [option…]: output in $out, status in $status.
undo() {
  local path=$1
  shift
  out=$(PATH=$path:$tools bash "$scratch/checkout/scripts/undo-setup.sh" "$@" 2>&1)
  status=$?
}

# Back to exactly the machine before, as root and as a user through sudo.
for uid in 0 1000; do
  fresh_machine
  before=$(snapshot)
  set_up "$uid"
  grep -qx gcc "$record" && grep -qx dpkg-dev "$record" && ! grep -q "^libc6" "$record" && ! grep -qx less "$record" ||
    fail "uid $uid: the record is not what came in: $(tr '\n' ' ' <"$record")"
  undo "$fakes" -y
  [ "$status" -eq 0 ] || fail "uid $uid: undo status $status: $out"
  [ "$(snapshot)" = "$before" ] || fail "uid $uid: after the undo $(snapshot), before the set-up $before"
  [ ! -e "$record" ] || fail "uid $uid: the record is left: $(tr '\n' ' ' <"$record")"
  grep -q 'autoremove --purge -o APT::AutoRemove::RecommendsImportant=0 -o APT::AutoRemove::SuggestsImportant=0 -y' "$STATE/calls" ||
    fail "uid $uid: not the autoremove asked for: $(cat "$STATE/calls")"
done

# A package installed since that depends on one of the set-up's keeps it,
# and the record keeps its name for a later undo.
fresh_machine
set_up 0
PATH=$fakes:$tools apt-get install app >/dev/null
undo "$fakes" -y
[ "$status" -eq 0 ] || fail "with app: undo status $status: $out"
grep -qx libqt6core6 "$STATE/installed" || fail "with app: libqt6core6, which app needs, is removed"
! grep -qx cmake "$STATE/installed" || fail "with app: cmake is left"
[ "$(cat "$record" 2>/dev/null)" = libqt6core6 ] || fail "with app: the record is not the package that stays: $(cat "$record" 2>/dev/null)"
case $out in *"1 package(s) stay, needed by other packages or kept by apt: libqt6core6"*) ;; *) fail "with app: does not say what stays: $out" ;; esac

# Refused at the question: nothing removed, every mark as it was.
fresh_machine
set_up 0
touch "$STATE/refuse"
kept=$(snapshot)
undo "$fakes"
[ "$status" -ne 0 ] || fail "refused: status 0"
[ "$(snapshot)" = "$kept" ] || fail "refused: the machine changed: $(snapshot), was $kept"
[ -s "$record" ] || fail "refused: the record is gone"

# A user with no sudo, or one sudo does not let in: the line to run as root.
for sudo in absent no; do
  fresh_machine
  set_up 0
  kept=$(snapshot)
  echo 1000 >"$STATE/uid"
  echo "$sudo" >"$STATE/sudo"
  path=$fakes
  [ "$sudo" = absent ] && path=$nosudo
  undo "$path" -y
  [ "$status" -eq 1 ] || fail "sudo $sudo: status $status, not 1: $out"
  case $out in *"Run this as root"*"  bash $scratch/checkout/scripts/undo-setup.sh"*) ;; *) fail "sudo $sudo: no line to run as root: $out" ;; esac
  [ "$(snapshot)" = "$kept" ] || fail "sudo $sudo: the machine changed"
done

# Nothing recorded: says so.
fresh_machine
undo "$fakes" -y
[ "$status" -eq 1 ] && [[ $out == *"no $record"* ]] || fail "no record: want status 1 and the file named, got $status: $out"

[ "$problems" -eq 0 ] || { echo "test_undo_setup: $problems problem(s)" >&2; exit 1; }
echo "test_undo_setup: ok"
