# SPDX-License-Identifier: MIT
# The weston desktop, the program on its XWayland. Sourced after lib.sh;
# gives the backend_* functions backend_x11.sh lists. weston runs in a window
# of an Xvfb of its own (WL_HOST_X): its headless backend has no seat (no
# focus, and XWayland crashed at the first pointer motion), the X one takes
# that Xvfb's pointer and keyboard as its seat. So the user's pointer and
# keys go to WL_HOST_X, at the point of the screen where the X window shows
# (weston's output fills it from 0,0), and the screen is that Xvfb's.
WL_COMPOSITOR=weston
source "$(dirname "${BASH_SOURCE[0]}")/wayland.sh"
wl_enter 0 "$@"

backend_start() {
    wl_host_x
    wl_launch env DISPLAY="$WL_HOST_X" weston --backend=x11-backend.so --xwayland \
        --width=1280 --height=1024 --socket="$WL_SOCKET" --use-pixman --idle-time=0
    wl_ready
}

backend_click() { x_click "$WL_HOST_X" "$@"; }
backend_move() { x_move "$WL_HOST_X" "$@"; }
backend_key() { x_key "$WL_HOST_X" "$@"; }
backend_type() { x_type "$WL_HOST_X" "$1"; }
backend_screenshot() { x_shot "$WL_HOST_X" "$1"; }
backend_desktop_problem() { wl_desktop_problem "$1"; }
backend_size_problem() { wl_size_problem "$1"; }
backend_leave_desktop() { ewmh_leave_desktop "$1"; }
