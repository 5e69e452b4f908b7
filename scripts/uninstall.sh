#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Removes what `cmake --install` put in place, as its install_manifest.txt
# lists it, and then the folders that this left empty.
#   sudo bash scripts/uninstall.sh [build-folder] [--prefix DIR]   (build, /usr/local)
# It must never meet a package's files: it refuses, before removing
# anything, a manifest that names a path outside the prefix or one that a
# Debian package owns (an install with --prefix /usr over the package, say).
# Neither does it remove the prefix's own folders that Debian creates
# (bin, share, share/man, …), even empty.
set -euo pipefail

build=build
prefix=/usr/local
while [ $# -gt 0 ]; do
  case $1 in
    --prefix) prefix=${2:?--prefix needs a folder}; shift 2 ;;
    -*) echo "usage: bash scripts/uninstall.sh [build-folder] [--prefix DIR]" >&2; exit 2 ;;
    *) build=$1; shift ;;
  esac
done
prefix=${prefix%/}
manifest=$build/install_manifest.txt
[ -f "$manifest" ] || { echo "uninstall.sh: no $manifest: nothing was installed from $build" >&2; exit 1; }

mapfile -t files < <(grep -v '^$' "$manifest")
refused=0
for f in "${files[@]}"; do
  case $f in
    "$prefix"/*) ;;
    *) echo "uninstall.sh: $f is not under $prefix" >&2; refused=1; continue ;;
  esac
  case /$f/ in
    */../* | */./*) echo "uninstall.sh: $f is not a plain path" >&2; refused=1; continue ;;
  esac
  if owner=$(dpkg-query -S "$f" 2>/dev/null); then
    echo "uninstall.sh: $f belongs to the package ${owner%%:*}" >&2
    refused=1
  fi
done
if [ "$refused" -ne 0 ]; then
  echo "uninstall.sh: nothing removed" >&2
  exit 1
fi

# Files first, then each one's folders while they are empty; in reverse
# order a folder comes before the folders that hold it.
dirs=()
for f in "${files[@]}"; do
  if [ -e "$f" ] || [ -L "$f" ]; then
    [ -d "$f" ] && [ ! -L "$f" ] && { echo "uninstall.sh: $f is a folder, left in place" >&2; continue; }
    rm -f -- "$f" && echo "removed $f"
  fi
  d=$(dirname "$f")
  while [ "$d" != "$prefix" ] && [ "$d" != / ]; do
    dirs+=("$d")
    d=$(dirname "$d")
  done
done
keep=" $prefix/bin $prefix/etc $prefix/games $prefix/include $prefix/lib $prefix/sbin $prefix/share $prefix/share/man $prefix/src "
while IFS= read -r d; do
  case $keep in *" $d "*) continue ;; esac
  rmdir -- "$d" 2>/dev/null && echo "removed folder $d"
done < <(printf '%s\n' "${dirs[@]}" | sort -ru)
exit 0
