# SPDX-License-Identifier: MIT
# The mutter desktop (Wayland, nested), the program on its XWayland. Sourced
# after lib.sh; gives the backend_* functions backend_x11.sh lists. mutter
# runs nested in a window of an Xvfb of its own (WL_HOST_X), for a seat and
# for a screen one can photograph (headless, nothing reads its frames). So
# the user's pointer and keys go to WL_HOST_X, at the point of the screen
# where the X window shows (mutter's output fills it from 0,0), and the
# screen is that Xvfb's.
WL_COMPOSITOR=mutter
source "$(dirname "${BASH_SOURCE[0]}")/wayland.sh"
wl_enter 0 "$@"

backend_start() {
    wl_host_x
    wl_launch env DISPLAY="$WL_HOST_X" LIBGL_ALWAYS_SOFTWARE=1 mutter --nested --wayland \
        --wayland-display="$WL_SOCKET" --sm-disable
    # mutter's XWayland checks an authority file of its own.
    local a
    a=$(ls "$XDG_RUNTIME_DIR"/.mutter-Xwaylandauth.* 2>/dev/null | head -1)
    [ -n "$a" ] && export XAUTHORITY=$a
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
