#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# scripts/setup.sh against fake id, sudo, apt-get, dpkg, dpkg-query and
# update-alternatives on a PATH of its own: as root and through a sudo that
# lets the user in it installs the missing packages and records them with
# what they pulled in; with no sudo, or one that does not let the user in, it
# installs nothing and prints the command to run as root; and the
# window-manager alternatives the machine had before are set back after the
# install.
set -uo pipefail

here=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
problems=0
fail() { echo "test_setup: $*" >&2; problems=$((problems + 1)); }

# The fakes keep their state in $STATE: uid, installed (packages), sudo (yes,
# no), calls (what apt-get and update-alternatives were asked), and one file
# per alternative holding its value.
export STATE=$scratch/state
fakes=$scratch/fakes
mkdir -p "$fakes"
cat >"$fakes/id" <<'EOF'
#!/bin/sh
[ "$1" = -u ] && cat "$STATE/uid"
EOF
cat >"$fakes/dpkg-query" <<'EOF'
#!/bin/sh
# dpkg-query -W -f='${Status}' PACKAGE, or every package's status and name
# (libc6 with its architecture, as dpkg names a Multi-Arch: same package).
case $2 in
  *Status-Abbrev*) sed 's/^/ii  /; s/^ii  libc6$/ii  libc6:amd64/' "$STATE/installed"; exit 0 ;;
esac
for p; do :; done
grep -qx -- "$p" "$STATE/installed" && printf 'install ok installed'
EOF
cat >"$fakes/dpkg" <<'EOF'
#!/bin/sh
[ "$1" = --print-architecture ] && echo amd64
EOF
cat >"$fakes/sudo" <<'EOF'
#!/bin/sh
if [ "$(cat "$STATE/sudo")" != yes ]; then
  echo "Sorry, user plain may not run sudo on host." >&2
  exit 1
fi
[ "$1" = -v ] && exit 0
[ "$1" = -n ] && shift
echo "0" >"$STATE/uid"
# Like sudo, it takes VAR=value before the command.
env "$@"; status=$?
echo "1000" >"$STATE/uid"
exit $status
EOF
cat >"$fakes/apt-get" <<'EOF'
#!/bin/sh
echo "apt-get uid=$(cat "$STATE/uid") $*" >>"$STATE/calls"
[ "$(cat "$STATE/uid")" = 0 ] || exit 100
if [ "$1" = install ]; then
  for p; do case $p in -*|install) ;; *) echo "$p" >>"$STATE/installed" ;; esac; done
  # What they pull in: openbox a library, the fonts the C library.
  grep -qx openbox "$STATE/installed" && echo libobt2v5 >>"$STATE/installed"
  grep -qx fonts-liberation "$STATE/installed" && echo libc6 >>"$STATE/installed"
  # What openbox's maintainer scripts do: it becomes the window manager.
  grep -qx openbox "$STATE/installed" && echo /usr/bin/openbox >"$STATE/alt-x-window-manager"
fi
exit 0
EOF
cat >"$fakes/update-alternatives" <<'EOF'
#!/bin/sh
case $1 in
  --query) [ -s "$STATE/alt-$2" ] || exit 2; echo "Name: $2"; echo "Value: $(cat "$STATE/alt-$2")" ;;
  --set) echo "update-alternatives uid=$(cat "$STATE/uid") $*" >>"$STATE/calls"
         [ "$(cat "$STATE/uid")" = 0 ] || exit 2; echo "$3" >"$STATE/alt-$2" ;;
esac
EOF
chmod +x "$fakes"/*
# Only the tools setup.sh needs, so the machine's own sudo and apt-get stay out.
tools=$scratch/tools
mkdir -p "$tools"
for t in bash env grep sed dirname cat awk sort comm; do ln -s "$(command -v "$t")" "$tools/$t"; done

# A copy of the script, so its record lands in the scratch folder.
mkdir -p "$scratch/checkout/scripts"
cp "$here/scripts/setup.sh" "$scratch/checkout/scripts/"
record=$scratch/checkout/setup-installed.txt

# run_setup <uid> <sudo: yes|no|absent> <purpose>: output in $out, status in $status.
run_setup() {
  rm -rf "$STATE" "$record"
  mkdir -p "$STATE"
  echo "$1" >"$STATE/uid"
  echo "$2" >"$STATE/sudo"
  : >"$STATE/calls"
  printf '%s\n' cmake g++ >"$STATE/installed"
  echo /usr/bin/xfwm4 >"$STATE/alt-x-window-manager"
  local path=$fakes:$tools
  if [ "$2" = absent ]; then
    path=$scratch/nosudo:$tools
    rm -rf "$scratch/nosudo"
    mkdir -p "$scratch/nosudo"
    for f in "$fakes"/*; do [ "${f##*/}" = sudo ] || ln -s "$f" "$scratch/nosudo/"; done
  fi
  out=$(PATH=$path bash "$scratch/checkout/scripts/setup.sh" "$3" 2>&1)
  status=$?
}

# Installs: as root itself, as a user through sudo.
for how in "0 absent" "1000 yes"; do
  read -r uid sudo <<<"$how"
  run_setup "$uid" "$sudo" test
  [ "$status" -eq 0 ] || fail "uid $uid, sudo $sudo: status $status: $out"
  grep -q '^apt-get uid=0 install -y --no-install-recommends .*openbox' "$STATE/calls" ||
    fail "uid $uid, sudo $sudo: no apt-get install as root: $(cat "$STATE/calls")"
  grep -qx openbox "$record" 2>/dev/null && grep -qx lintian "$record" 2>/dev/null ||
    fail "uid $uid, sudo $sudo: the installed packages are not recorded: $(cat "$record" 2>/dev/null)"
  grep -qx libobt2v5 "$record" 2>/dev/null && grep -qx libc6 "$record" 2>/dev/null ||
    fail "uid $uid, sudo $sudo: what they pulled in is not recorded, by apt-mark's names: $(cat "$record" 2>/dev/null)"
  ! grep -qx cmake "$record" || fail "uid $uid, sudo $sudo: records cmake, which was there before"
  [ "$(cat "$STATE/alt-x-window-manager")" = /usr/bin/xfwm4 ] ||
    fail "uid $uid, sudo $sudo: x-window-manager is left at $(cat "$STATE/alt-x-window-manager"), not set back to xfwm4"
done

# With no window manager before, the new one stays.
run_setup 0 absent test
rm -f "$STATE/alt-x-window-manager" "$record"
: >"$STATE/calls"
PATH=$fakes:$tools bash "$scratch/checkout/scripts/setup.sh" test >/dev/null 2>&1
grep -q '^update-alternatives' "$STATE/calls" && fail "an alternative is set though there was none before: $(cat "$STATE/calls")"

# No sudo, or a sudo that does not let the user in: the line to run as root.
for sudo in absent no; do
  run_setup 1000 "$sudo" run
  [ "$status" -eq 1 ] || fail "sudo $sudo: status $status, not 1: $out"
  grep -q 'install' "$STATE/calls" && fail "sudo $sudo: installs anyway: $(cat "$STATE/calls")"
  case $out in
    *"Run this as root"*"  bash $scratch/checkout/scripts/setup.sh run"*"apt-get update && apt-get install -y --no-install-recommends "*) ;;
    *) fail "sudo $sudo: no setup.sh line to run as root, or not what it runs: $out" ;;
  esac
  [ ! -e "$record" ] || fail "sudo $sudo: records packages it did not install"
done

# Once installed, nothing is missing: a second run does nothing.
run_setup 1000 yes run
: >"$STATE/calls"
PATH=$fakes:$tools bash "$scratch/checkout/scripts/setup.sh" run >/dev/null 2>&1 || fail "second run: status $?"
[ ! -s "$STATE/calls" ] || fail "second run, nothing missing, yet: $(cat "$STATE/calls")"

[ "$problems" -eq 0 ] || { echo "test_setup: $problems problem(s)" >&2; exit 1; }
echo "test_setup: ok"
