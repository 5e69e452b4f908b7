#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing for a purpose (run unless told, see setup.sh),
# then configures and builds into build/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh "${1:-run}"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"
