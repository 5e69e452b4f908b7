#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# scripts/uninstall.sh on a scratch prefix and manifest: it removes the listed
# files and the folders they leave empty, keeps the prefix's own folders and
# anything else's, and removes nothing at all when the manifest names a path
# outside the prefix or a file a package owns (a fake dpkg-query says which).
set -uo pipefail

uninstall=$(cd "$(dirname "$0")/../.." && pwd)/scripts/uninstall.sh
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
problems=0
fail() { echo "test_uninstall: $*" >&2; problems=$((problems + 1)); }

# The fake dpkg-query owns what $scratch/owned lists.
mkdir "$scratch/bin"
cat >"$scratch/bin/dpkg-query" <<'EOF'
#!/bin/sh
[ "$1" = -S ] && grep -qxF -- "$2" "$OWNED" && { echo "somepackage: $2"; exit 0; }
exit 1
EOF
chmod +x "$scratch/bin/dpkg-query"
export PATH=$scratch/bin:$PATH OWNED=$scratch/owned

prefix=$scratch/local
listed=(bin/ponto share/applications/io.github.ponto.Ponto.desktop share/icons/hicolor/16x16/apps/ponto.png
        share/man/man1/ponto.1 share/man/pt_BR/man1/ponto.1)
# A fresh tree: the prefix's own folders as Debian makes them, the listed
# files, and a file of another program beside one of them.
setup() {
  rm -rf "$prefix" "$scratch/build"
  mkdir -p "$prefix/bin" "$prefix/share/man" "$prefix/share/icons/hicolor/16x16/apps" "$scratch/build"
  : >"$OWNED"
  for f in "${listed[@]}"; do
    mkdir -p "$(dirname "$prefix/$f")"
    echo x >"$prefix/$f"
    echo "$prefix/$f" >>"$scratch/build/install_manifest.txt"
  done
  echo other >"$prefix/share/icons/hicolor/16x16/apps/other.png"
}
all_there() {
  for f in "${listed[@]}"; do [ -f "$prefix/$f" ] || return 1; done
}

# Removes the files and the folders they alone were in.
setup
if ! out=$(bash "$uninstall" "$scratch/build" --prefix "$prefix" 2>&1); then
  fail "a plain uninstall failed: $out"
fi
for f in "${listed[@]}"; do [ ! -e "$prefix/$f" ] || fail "left in place: $f"; done
for d in share/applications share/man/man1 share/man/pt_BR; do
  [ ! -e "$prefix/$d" ] || fail "the emptied folder $d is left"
done
for d in bin share share/man; do [ -d "$prefix/$d" ] || fail "the prefix's own folder $d is removed"; done
[ -f "$prefix/share/icons/hicolor/16x16/apps/other.png" ] || fail "another program's icon is removed"

# Refuses, removing nothing, a path outside the prefix, one that climbs out
# of it, or a packaged file.
for case in outside climbing owned; do
  setup
  case $case in
    outside) echo "$scratch/elsewhere" >>"$scratch/build/install_manifest.txt"; echo x >"$scratch/elsewhere" ;;
    climbing) echo "$prefix/../elsewhere" >>"$scratch/build/install_manifest.txt"; echo x >"$scratch/elsewhere" ;;
    owned) echo "$prefix/share/man/man1/ponto.1" >"$OWNED" ;;
  esac
  if out=$(bash "$uninstall" "$scratch/build" --prefix "$prefix" 2>&1); then
    fail "$case: exit status 0 for a manifest it must refuse: $out"
  fi
  all_there || fail "$case: files removed from a manifest it refused: $out"
  [ "$case" = owned ] || [ -f "$scratch/elsewhere" ] || fail "$case: the path outside the prefix is removed"
  case $out in *"nothing removed"*) ;; *) fail "$case: does not say it removed nothing: $out" ;; esac
  rm -f "$scratch/elsewhere"
done

# No manifest: says so.
rm -f "$scratch/build/install_manifest.txt"
if out=$(bash "$uninstall" "$scratch/build" --prefix "$prefix" 2>&1) || [[ $out != *"no $scratch/build/install_manifest.txt"* ]]; then
  fail "no manifest: want status 1 and the missing file named, got: $out"
fi

[ "$problems" -eq 0 ] || { echo "test_uninstall: $problems problem(s)" >&2; exit 1; }
echo "test_uninstall: ok"
