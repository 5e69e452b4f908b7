#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages one purpose needs; only what is missing.
#   bash scripts/setup.sh [run|package|test|bench|fuzz]   (run unless told)
# run    build and start the program: compiler, CMake, Qt, ALSA and canberra
#        headers, the fonts and the sound theme;
# package  run's, and what `cpack -G DEB` uses: dpkg-dev and file;
# test   package's, and what the tests use: Xvfb, the window managers and
#        compositors, xdotool, ImageMagick, libfaketime, the validators and
#        the package checker;
# bench  test's, and what the measurements add: valgrind, the X11 and
#        XDamage headers;
# fuzz   run's, and clang with its libFuzzer run-time.
# As root it installs; otherwise through sudo; without sudo it prints the
# command to run as root and exits with status 1.
set -euo pipefail

# What differs between the releases: Debian 12's fonts-liberation has the
# narrow face; from Debian 13 on it comes in a package of its own.
release=$(. /etc/os-release 2>/dev/null && echo "${VERSION_ID:-}")
case $release in
  12) narrow_font=() ;;
  *) narrow_font=(fonts-liberation-sans-narrow) ;;
esac

run_pkgs=(
  cmake g++ make pkg-config
  qt6-base-dev qt6-base-private-dev qt6-qpa-plugins libqt6svg6 libxcb1-dev
  libasound2-dev libcanberra-dev
  fonts-liberation "${narrow_font[@]}" sound-theme-freedesktop
)
test_pkgs=(
  xvfb xauth x11-utils x11-apps xdotool wmctrl dbus-daemon imagemagick faketime pv util-linux
  openbox xfwm4 metacity mutter kwin-x11 marco mate-settings-daemon-common fluxbox icewm
  kwin-wayland sway weston xwayland grim python3-dbus
  desktop-file-utils appstream lintian librsvg2-bin
)
package_pkgs=(dpkg-dev file)
bench_pkgs=(valgrind libx11-dev libxdamage-dev)
fuzz_pkgs=(clang libclang-rt-dev)

purpose=${1:-run}
case $purpose in
  run) pkgs=("${run_pkgs[@]}") ;;
  package) pkgs=("${run_pkgs[@]}" "${package_pkgs[@]}") ;;
  test) pkgs=("${run_pkgs[@]}" "${package_pkgs[@]}" "${test_pkgs[@]}") ;;
  bench) pkgs=("${run_pkgs[@]}" "${package_pkgs[@]}" "${test_pkgs[@]}" "${bench_pkgs[@]}") ;;
  fuzz) pkgs=("${run_pkgs[@]}" "${fuzz_pkgs[@]}") ;;
  *)
    echo "usage: bash scripts/setup.sh [run|package|test|bench|fuzz]" >&2
    exit 2
    ;;
esac

missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -gt 0 ] || exit 0

install=(apt-get install -y --no-install-recommends "${missing[@]}")
if [ "$(id -u)" -eq 0 ]; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${install[@]}"
elif command -v sudo >/dev/null; then
  sudo apt-get update -qq
  sudo DEBIAN_FRONTEND=noninteractive "${install[@]}"
else
  {
    echo "setup.sh: ${#missing[@]} Debian package(s) for '$purpose' are missing, and there is no sudo to install them."
    echo "Run this as root, then this command again:"
    echo
    echo "  apt-get update && ${install[*]}"
    echo
  } >&2
  exit 1
fi
