# SPDX-License-Identifier: MIT
# The cage kiosk (headless output), the program on its XWayland. Sourced
# after lib.sh; gives the backend_* functions backend_x11.sh lists. cage runs
# one application, here a shell that only waits, and shows the window mapped
# last over the whole output; it has no workspaces and no way to minimise.
# The user's pointer and keys go to XWayland; the screen is what grim takes.
# Runs as nobody's uid inside the namespaces, as sway does.
WL_COMPOSITOR=cage
source "$(dirname "${BASH_SOURCE[0]}")/wayland.sh"
WL_SOCKET=""
wl_enter "$(id -u nobody)" "$@"

backend_start() {
    wl_launch env WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
        WLR_HEADLESS_OUTPUTS=1 cage -d -- sh -c 'exec sleep infinity'
    wl_ready
}

backend_click() { x_click "$DISPLAY" "$@"; }
backend_move() { x_move "$DISPLAY" "$@"; }
backend_key() { x_key "$DISPLAY" "$@"; }
backend_type() { x_type "$DISPLAY" "$1"; }
backend_screenshot() { grim "$1" 2>/dev/null; }
backend_desktop_problem() { wl_desktop_problem "$1"; }
backend_size_problem() { wl_size_problem "$1"; }
backend_leave_desktop() { ewmh_leave_desktop "$1"; }
