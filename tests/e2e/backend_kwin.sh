# SPDX-License-Identifier: MIT
# The kwin_wayland desktop, the program on its XWayland. Sourced after
# lib.sh; gives the backend_* functions backend_x11.sh lists. KWin 5 runs on
# a virtual output: the user's pointer and keys go to XWayland, and the
# screen is what KWin shows, photographed through its D-Bus screenshot
# interface. KWin 6 composites with OpenGL only on a DRM render node, which a
# machine without a graphics card lacks, and in software it offers no
# screenshot interface: it then runs nested in a window of an Xvfb of its own
# (WL_HOST_X), as mutter does, and the input and the screen are that Xvfb's.
WL_COMPOSITOR=kwin
source "$(dirname "${BASH_SOURCE[0]}")/wayland.sh"
wl_enter 0 "$@"

# kwin_nested: this KWin is 6 or later.
kwin_nested() {
    local v
    v=$(kwin_wayland --version 2>/dev/null | sed -n 's/^kwin[^0-9]*\([0-9]*\)\..*/\1/p')
    [ "${v:-6}" -ge 6 ]
}

backend_start() {
    # The packaged binary carries a file capability that a user namespace
    # cannot honour; a plain copy runs.
    cp /usr/bin/kwin_wayland "$WORK/kwin_wayland" || fail "copying kwin_wayland"
    printf '[Desktops]\nNumber=4\nRows=1\n' >"$XDG_CONFIG_HOME/kwinrc"
    local output=(--virtual)
    if kwin_nested; then
        wl_host_x
        output=(--x11-display "$WL_HOST_X")
    fi
    wl_launch env DISPLAY="$WL_HOST_X" LIBGL_ALWAYS_SOFTWARE=1 KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1 QT_QPA_PLATFORM= \
        "$WORK/kwin_wayland" "${output[@]}" --xwayland --width 1280 --height 1024 --socket "$WL_SOCKET" \
        --no-lockscreen --no-global-shortcuts --no-kactivities
    wl_ready
}

# The display the user's pointer and keys go to.
kwin_seat() { echo "${WL_HOST_X:-$DISPLAY}"; }

backend_click() { x_click "$(kwin_seat)" "$@"; }
backend_move() { x_move "$(kwin_seat)" "$@"; }
backend_key() { x_key "$(kwin_seat)" "$@"; }
backend_type() { x_type "$(kwin_seat)" "$1"; }
backend_desktop_problem() { wl_desktop_problem "$1"; }
backend_size_problem() { wl_size_problem "$1"; }
backend_leave_desktop() { ewmh_leave_desktop "$1"; }

# KWin writes the workspace's pixels into a pipe it gets over D-Bus and
# answers with their layout.
backend_screenshot() {
    if [ -n "$WL_HOST_X" ]; then
        x_shot "$WL_HOST_X" "$1"
        return
    fi
    /usr/bin/python3 - "$1.raw" >"$1.geom" <<'PY' || return 1
import os, sys, dbus
bus = dbus.SessionBus()
obj = bus.get_object("org.kde.KWin", "/org/kde/KWin/ScreenShot2")
r, w = os.pipe()
res = obj.CaptureWorkspace({"native-resolution": True}, dbus.types.UnixFd(w),
                           dbus_interface="org.kde.KWin.ScreenShot2", timeout=10)
os.close(w)
with open(sys.argv[1], "wb") as f:
    while True:
        b = os.read(r, 1 << 20)
        if not b:
            break
        f.write(b)
print(int(res["width"]), int(res["height"]), int(res["stride"]), int(res["format"]))
PY
    local w h stride fmt
    read -r w h stride fmt <"$1.geom"
    rm -f "$1.geom"
    # QImage formats 4, 5 and 6 are 32-bit ARGB words: B, G, R, A in memory.
    case $fmt in 4 | 5 | 6) ;; *) rm -f "$1.raw"; return 1 ;; esac
    /usr/bin/convert -size "$((stride / 4))x$h" -depth 8 "bgra:$1.raw" -crop "${w}x$h+0+0" +repage \
        -alpha off "$1"
    local rc=$?
    rm -f "$1.raw"
    return $rc
}
