#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every source file the repository tracks names its licence in its first
# lines, so a file copied out of the tree still says under what terms.
set -euo pipefail
cd "$(dirname "$0")/.."
missing=0
while IFS= read -r f; do
  case "$f" in
    *.cpp|*.h|*.sh|*.awk|*.cmake|*CMakeLists.txt|*.svg|*.desktop|*.xml|*.1|.ci/run) ;;
    *) continue ;;
  esac
  if ! head -3 "$f" | grep -q 'SPDX-License-Identifier: '; then
    echo "no SPDX-License-Identifier line at the top of $f"
    missing=1
  fi
done < <(git ls-files)
exit $missing
