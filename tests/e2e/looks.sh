# SPDX-License-Identifier: MIT
# Screenshots to look at, for the desktop tests of how the window looks.
# Sourced after lib.sh and a backend.
#   looked_at <label>  a screenshot like shot's (its path printed), also
#                      copied to E2E_SHOTS when that names a folder, so a
#                      passed run leaves it for a person to look at
looked_at() {
    local f
    f=$(shot "$1")
    if [ -n "${E2E_SHOTS:-}" ]; then
        mkdir -p "$E2E_SHOTS" && cp "$f" "$E2E_SHOTS/$E2E_NAME-$1.png"
    fi
    echo "$f"
}
