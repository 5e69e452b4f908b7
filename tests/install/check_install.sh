#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian package with dpkg-buildpackage from a scratch copy of the
# source, as Debian would, and checks it: lintian finds no error and no
# warning in the source nor in the binary package, the program is built with
# Debian's hardening flags, and the installed tree has the program, its
# launcher, its AppStream entry, its icons, manual pages and copyright where
# desktops and man look for them, the launcher and the AppStream entry passing
# their validators, and the window's faces come from packages it depends on.
# Works on its copy only: the caller's build folders and their
# install_manifest.txt are never read nor written, so the README's uninstall
# of a `cmake --install` keeps its list.
# Usage: check_install.sh <source-dir>
set -uo pipefail

source=${1:?usage: check_install.sh <source-dir>}
app_id=io.github.ponto.Ponto
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
problems=0
fail() { echo "check_install: $*" >&2; problems=$((problems + 1)); }

# The copy: in a git checkout what git shows (tracked files, and new ones not
# ignored); elsewhere everything but the build folders.
copy=$scratch/ponto
mkdir "$copy"
if git -C "$source" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git -C "$source" ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' f; do [ -e "$source/$f" ] && printf '%s\0' "$f"; done |
    (cd "$source" && xargs -0 -r cp -P --parents -t "$copy" --)
else
  for entry in "$source"/* "$source"/.[!.]*; do
    [ -e "$entry" ] && [ ! -e "$entry/CMakeCache.txt" ] && cp -a "$entry" "$copy/"
  done
fi

# Source and binary, unsigned; the build runs the unit tests as
# debian/rules has it.
if ! (cd "$copy" && DEB_BUILD_OPTIONS="parallel=$(nproc)" dpkg-buildpackage -us -uc) >"$scratch/build.log" 2>&1; then
  tail -40 "$scratch/build.log" >&2
  echo "check_install: dpkg-buildpackage failed" >&2
  exit 1
fi
deb=$(ls "$scratch"/ponto_*.deb 2>/dev/null | head -1)
changes=$(ls "$scratch"/ponto_*_"$(dpkg --print-architecture)".changes 2>/dev/null | head -1)
if [ -z "$deb" ] || [ -z "$changes" ]; then
  echo "check_install: dpkg-buildpackage made no ponto_*.deb and .changes in $scratch" >&2
  exit 1
fi

# Missing hardening is only lintian's information level: asked for by name.
if ! out=$(TMPDIR=$scratch lintian --fail-on info \
  --tags hardening-no-bindnow,hardening-no-fortify-functions,hardening-no-pie,hardening-no-relro "$deb" 2>/dev/null); then
  fail "$(basename "$deb") is built without some of Debian's hardening:
$out"
fi

# The changelog's newest entry names the version the package carries.
version=$(dpkg-deb -f "$deb" Version)
entry=$(dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/share/doc/ponto/changelog.gz | gzip -dc | head -1)
case $entry in
  "ponto ($version) "*) ;;
  *) fail "the changelog's newest entry '$entry' is not for version $version" ;;
esac

# The faces the window names (a plain sans and a narrow bold one, see
# Application.cpp) come from packages the binary package depends on, at the
# version installed here: the narrow one moved to a package of its own.
# depends_allows <package> <version>: an alternative of Depends names it.
depends_allows() {
  local group alt name op want
  IFS=, read -ra groups <<<"$(dpkg-deb -f "$deb" Depends)"
  for group in "${groups[@]}"; do
    IFS='|' read -ra alts <<<"$group"
    for alt in "${alts[@]}"; do
      read -r name op want <<<"$(tr -d '()' <<<"$alt")"
      [ "$name" = "$1" ] || continue
      [ -z "$op" ] || dpkg --compare-versions "$2" "$op" "$want" || continue
      return 0
    done
  done
  return 1
}
for face in LiberationSans-Regular.ttf LiberationSansNarrow-Bold.ttf; do
  owner=$(dpkg-query -S "*/$face" 2>/dev/null | sed -n '1s/:.*//p')
  if [ -z "$owner" ]; then
    fail "no package here has $face: the face the window names is missing"
  elif ! depends_allows "$owner" "$(dpkg-query -W -f='${Version}' "$owner")"; then
    fail "$face comes from $owner $(dpkg-query -W -f='${Version}' "$owner"), which the package's Depends does not name: $(dpkg-deb -f "$deb" Depends)"
  fi
done

root=$scratch/root
dpkg-deb -x "$deb" "$root"
prefix=$root/usr
share=$prefix/share
desktop=$share/applications/$app_id.desktop
metainfo=$share/metainfo/$app_id.metainfo.xml

[ -x "$prefix/bin/ponto" ] || fail "bin/ponto missing or not executable"
[ -f "$desktop" ] || fail "launcher missing: share/applications/$app_id.desktop"
[ -f "$metainfo" ] || fail "AppStream entry missing: share/metainfo/$app_id.metainfo.xml"

for size in 16 22 24 32 48 64 128 256; do
  png=$share/icons/hicolor/${size}x${size}/apps/ponto.png
  if [ ! -f "$png" ]; then
    fail "icon missing: share/icons/hicolor/${size}x${size}/apps/ponto.png"
  elif ! file -b "$png" | grep -q "PNG image data, $size x $size, 8-bit/color RGBA"; then
    fail "icon ${size}x${size} is not a $size px PNG with alpha: $(file -b "$png")"
  fi
done
[ -f "$share/icons/hicolor/scalable/apps/ponto.svg" ] || fail "icon missing: share/icons/hicolor/scalable/apps/ponto.svg"

if [ -f "$desktop" ]; then
  out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate failed: $out"
  [ -z "$out" ] || fail "desktop-file-validate complains: $out"
  # The launcher must start the installed program and name the installed icon.
  grep -qx 'Exec=ponto' "$desktop" || fail "launcher does not run 'ponto'"
  # An autostart copy left behind after the package is removed is then
  # skipped by the desktop rather than failing to start.
  grep -qx 'TryExec=ponto' "$desktop" || fail "launcher has no TryExec=ponto"
  grep -qx 'Icon=ponto' "$desktop" || fail "launcher's Icon= does not name the installed icon 'ponto'"
  grep -qx 'StartupWMClass=ponto' "$desktop" || fail "launcher's StartupWMClass= is not the window class 'ponto'"
fi
# The project has no public address to give as its homepage, and inventing one
# would be worse than none: the validator allows exactly this warning to be
# lowered for such a component. AppStream before 1.0 (Debian 12) neither
# warns nor knows the tag, and refuses an override of it.
homepage_override=(--override=url-homepage-missing=info)
if [ -f "$metainfo" ]; then
  out=$(appstreamcli validate --no-net "${homepage_override[@]}" "$metainfo" 2>&1)
  [[ $out != *"'url-homepage-missing' is not recognized"* ]] || homepage_override=()
fi
if [ -f "$metainfo" ]; then
  out=$(appstreamcli validate --no-net "${homepage_override[@]}" "$metainfo" 2>&1) ||
    fail "appstreamcli validate failed: $out"
  # The tree check also finds the launcher the entry names among the installed files.
  out=$(appstreamcli validate-tree --no-net "${homepage_override[@]}" "$prefix" 2>&1) ||
    fail "appstreamcli validate-tree failed: $out"
fi
# lintian runs the validator itself, without that override, and then names no
# issue: its finding is dropped only when the checks above passed with nothing
# lowered but the homepage.
lintian_suppress=()
if [ ${#homepage_override[@]} -gt 0 ] && [ "$problems" -eq 0 ] &&
  ! appstreamcli validate-tree --no-net "$prefix" >/dev/null 2>&1; then
  lintian_suppress=(--suppress-tags appstream-metadata-validation-failed)
fi

# lintian warns on stderr that it runs as root; its findings go to stdout.
# It leaves scratch files in TMPDIR: the scratch folder takes them. The
# .changes names the source, the package and its debug symbols.
if ! out=$(TMPDIR=$scratch lintian --fail-on error,warning "${lintian_suppress[@]}" "$changes" 2>/dev/null); then
  fail "lintian finds errors or warnings in $(basename "$changes"):
$out"
fi

for page in man/man1/ponto.1.gz man/pt_BR/man1/ponto.1.gz doc/ponto/changelog.gz; do
  if [ ! -f "$share/$page" ]; then
    fail "missing: share/$page"
  elif ! gzip -t "$share/$page" 2>/dev/null; then
    fail "share/$page is not gzip data"
  fi
done
copyright=$share/doc/ponto/copyright
if [ ! -f "$copyright" ]; then
  fail "missing: share/doc/ponto/copyright"
elif ! head -1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/'; then
  fail "share/doc/ponto/copyright is not in the machine-readable format: $(head -1 "$copyright")"
fi

if [ "$problems" -ne 0 ]; then
  echo "check_install: $problems problem(s) in the package" >&2
  exit 1
fi
echo "check_install: the package builds, lintian is clean, and the installed tree is complete and valid"
