#!/usr/bin/env bash
# With no window manager nothing ever activates the window: the saved time is
# restored all the same, once, and OK then saves it, not the design's 18:00.
source "$(dirname "$0")/lib.sh"

start_x
mkdir -p "$HOME/ponto"
printf '17:45\r\n' >"$HOME/ponto/arqtxt.doc"
start_ponto
wait_main_window 20
[ -z "$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -i window)" ] || fail "a window manager is running"

# The restore comes shortly after the first frame; OK then saves it.
sleep 1.5
saved_is() { printf "$1" | cmp -s - "$HOME/ponto/arqtxt.doc"; }
changed() { [ "$(stat -c %i "$HOME/ponto/arqtxt.doc")" != "$inode" ]; }
inode=$(stat -c %i "$HOME/ponto/arqtxt.doc")
click_client "$WID" 263 131
wait_for 5 "OK to write ~/ponto/arqtxt.doc again" changed
saved_is '17:45\r\n' || fail "OK saved '$(od -An -c "$HOME/ponto/arqtxt.doc" | tr -s ' ')', not the restored 17:45"
proc_alive "$PONTO_PID" || fail "ponto ended"
check_quiet
log "PASS"
