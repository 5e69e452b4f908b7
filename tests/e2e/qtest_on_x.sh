#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a QtTest executable on an Xvfb of its own with the xcb platform, for
# what the offscreen platform lacks, such as the X selection. No window
# manager: the test's windows take the focus from the server itself.
# Usage: bash qtest_on_x.sh <test-executable> [QtTest arguments...]
# Exits 77 (skipped) where there is no Xvfb.
command -v Xvfb >/dev/null 2>&1 || { echo "no Xvfb here: skipped"; exit 77; }
E2E_NAME=qtest_$(basename "${1:-none}")
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/backend_x11.sh"

start_x 640x480
QT_QPA_PLATFORM=xcb "$PONTO" "${@:2}"
status=$?
exit $status
