#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Set-up for testing, build, and every test, headless.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh test
cd build
ctest --output-on-failure -j"$(nproc)"
