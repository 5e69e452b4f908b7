# SPDX-License-Identifier: MIT
# The X11 desktop: an Xvfb with the window manager E2E_WM (see start_wm in
# xserver.sh). Sourced after lib.sh; gives the backend_* functions that
# every backend file gives (backend_kwin.sh, backend_sway.sh,
# backend_weston.sh, backend_mutter.sh; check_scripts.sh holds them to it):
#
#   backend_start [WxH]            the desktop, ready for the program
#   backend_click <x> <y> [pause]  the user's click at a point of the screen
#   backend_move <x> <y>           the user's pointer to a point
#   backend_key <key>...           the user's keys, 25 ms apart (xdotool names)
#   backend_type <text>            the user typing, 60 ms a character
#   backend_screenshot <file>      what the screen shows, as a PNG
#   backend_desktop_problem <wid>  prints why the window is not on the desktop
#                                  the user looks at; nothing when it is
#   backend_size_problem <wid>     prints why the window as shown does not
#                                  fill the screen, where the X side cannot
#                                  be trusted to tell; nothing otherwise
#   backend_leave_desktop <wid>    the user goes to a desktop without it
#
# Points are on the root window. The X side (window states, focus, EWMH
# requests) is the same X server for every backend and stays with lib.sh.

# backend_start [WxH]: Xvfb (1280x1024 unless told), a session bus and the
# window manager.
backend_start() {
    start_x "${1:-}"
    start_bus
    start_wm "$E2E_WM"
}

backend_click() { x_click "$DISPLAY" "$@"; }
backend_move() { x_move "$DISPLAY" "$@"; }
backend_key() { x_key "$DISPLAY" "$@"; }
backend_type() { x_type "$DISPLAY" "$1"; }
backend_screenshot() { x_shot "$DISPLAY" "$1"; }
backend_desktop_problem() { ewmh_desktop_problem "$1"; }
backend_size_problem() { :; }
backend_leave_desktop() { ewmh_leave_desktop "$1"; }
