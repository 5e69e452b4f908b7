#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the desktop checks need.
# Only what is missing is installed.
set -euo pipefail
pkgs=(
  cmake g++ make pkg-config
  qt6-base-dev qt6-base-private-dev libxcb1-dev libqt6svg6 libasound2-dev libcanberra-dev libfontconfig-dev sound-theme-freedesktop
  fonts-liberation
  xvfb xauth openbox xdotool x11-utils imagemagick faketime sox pv alsa-utils
  xfwm4 metacity mutter kwin-x11 marco mate-settings-daemon-common fluxbox icewm wmctrl x11-apps dbus-daemon
  desktop-file-utils appstream dpkg-dev file librsvg2-bin
  clang libclang-rt-14-dev
  valgrind libx11-dev libxdamage-dev
  kwin-wayland sway weston xwayland grim python3-dbus util-linux
)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
