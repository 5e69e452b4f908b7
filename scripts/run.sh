#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Set-up for running, build, and start the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh run
exec ./build/app/ponto
