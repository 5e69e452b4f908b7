#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages one purpose needs; only what is missing.
#   bash scripts/setup.sh [run|package|test|bench|fuzz]   (run unless told)
# run    build and start the program: compiler, CMake, Qt, ALSA and canberra
#        headers, the fonts and the sound theme;
# package  run's, and what `dpkg-buildpackage` uses: build-essential (with
#        dpkg-dev) and debhelper;
# test   package's, and what the tests use: Xvfb, the window managers and
#        compositors, xdotool, ImageMagick, libfaketime, the validators, the
#        package checker, the ACL tools and a FUSE vfat for the file's tests,
#        and the sound server Debian's desktops run (PipeWire, WirePlumber,
#        their Pulse and ALSA layers);
# bench  test's, and what the measurements add: valgrind, stress-ng, the X11 and
#        XDamage headers;
# fuzz   run's, and clang with its libFuzzer run-time.
# As root it installs; otherwise through sudo; where there is no sudo, or
# sudo does not let this user in, it prints the command to run as root and
# exits with status 1.
# Every package that came in with an install, named here or pulled in, it
# adds to setup-installed.txt beside scripts/, for scripts/undo-setup.sh.
# The window managers' packages make the one of highest priority the
# x-window-manager and x-session-manager alternatives: whatever they were
# before is set back.
set -euo pipefail

# What differs between the releases: Debian 12's fonts-liberation has the
# narrow face; from Debian 13 on it comes in a package of its own. KWin 6
# brings no window decoration of its own (KWin 5's kwin-common had one), and
# an undecorated window it neither frames nor shades.
release=$(. /etc/os-release 2>/dev/null && echo "${VERSION_ID:-}")
case $release in
  12) narrow_font=() kwin_decoration=() ;;
  *) narrow_font=(fonts-liberation-sans-narrow) kwin_decoration=(kwin-style-breeze) ;;
esac

run_pkgs=(
  cmake g++ make pkg-config
  qt6-base-dev qt6-qpa-plugins libqt6svg6 libxcb1-dev libxcb-sync-dev libxcb-xinerama0-dev
  libasound2-dev libcanberra-dev
  fonts-liberation "${narrow_font[@]}" sound-theme-freedesktop
)
test_pkgs=(
  xvfb xserver-xephyr xauth x11-utils x11-xserver-utils x11-apps xdotool wmctrl dbus-daemon imagemagick faketime pv util-linux
  openbox xfwm4 metacity mutter kwin-x11 "${kwin_decoration[@]}" marco mate-settings-daemon-common fluxbox icewm
  muffin cinnamon-settings-daemon awesome i3-wm spectrwm
  kwin-wayland sway weston xwayland grim python3 python3-dbus
  desktop-file-utils appstream lintian librsvg2-bin file
  acl dosfstools fusefat
  pipewire pipewire-bin wireplumber pipewire-pulse pipewire-alsa pulseaudio-utils
  at-spi2-core python3-pyatspi qt6ct qt6-gtk-platformtheme
)
package_pkgs=(build-essential debhelper)
bench_pkgs=(valgrind libx11-dev libxdamage-dev stress-ng)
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
  as_root=()
elif command -v sudo >/dev/null && { sudo -n true 2>/dev/null || sudo -v; }; then
  # sudo -v asks for the password where one is needed, and refuses a user
  # the sudoers file does not let in ("may not run sudo"); sudo -n true
  # first, since sudo -v asks for it even where one rule needs none.
  as_root=(sudo)
else
  if command -v sudo >/dev/null; then
    why="sudo refused to install them"
  else
    why="there is no sudo to install them"
  fi
  # As root, this very script installs them and notes them for the undo.
  {
    echo "setup.sh: ${#missing[@]} Debian package(s) for '$purpose' are missing, and $why."
    echo "Run this as root, then this command again:"
    echo
    printf '  bash %q %q\n' "$(cd "$(dirname "$0")" && pwd)/setup.sh" "$purpose"
    echo
    echo "It runs 'apt-get update && ${install[*]}'"
    echo "and notes what came in for scripts/undo-setup.sh."
  } >&2
  exit 1
fi

alternatives=(x-window-manager x-session-manager)
chosen() { update-alternatives --query "$1" 2>/dev/null | sed -n 's/^Value: //p' || true; }
declare -A before
for a in "${alternatives[@]}"; do before[$a]=$(chosen "$a"); done
# Installed packages by name, as apt-mark names them (no native architecture).
installed() {
  dpkg-query -W -f='${db:Status-Abbrev} ${binary:Package}\n' |
    awk -v native=":$(dpkg --print-architecture)" '$1 == "ii" { sub(native "$", "", $2); print $2 }' | LC_ALL=C sort
}
before_install=$(installed)
"${as_root[@]}" apt-get update -qq
status=0
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive "${install[@]}" || status=$?
# Also what a failed install left installed.
LC_ALL=C comm -13 <(echo "$before_install") <(installed) >>"$(dirname "$0")/../setup-installed.txt"
[ "$status" -eq 0 ] || exit "$status"
for a in "${alternatives[@]}"; do
  if [ -n "${before[$a]}" ] && [ "$(chosen "$a")" != "${before[$a]}" ]; then
    "${as_root[@]}" update-alternatives --set "$a" "${before[$a]}"
  fi
done
