#!/usr/bin/env bash
# Runs the window tests (CTest label "gui") again and again, all cores busy,
# until one fails: they must pass every time, in any order, under load.
#
#   scripts/repeat-gui-tests.sh [COUNT [BUILD_DIR...]]
#
# COUNT defaults to 20; the build folders to build and build-asan, each one
# that exists. Run scripts/test.sh (or build both) first.
set -euo pipefail
cd "$(dirname "$0")/.."

count=${1:-20}
shift $(($# > 0 ? 1 : 0))
dirs=("$@")
if [ ${#dirs[@]} -eq 0 ]; then
  for d in build build-asan; do
    [ -f "$d/CTestTestfile.cmake" ] && dirs+=("$d")
  done
fi
if [ ${#dirs[@]} -eq 0 ]; then
  echo "repeat-gui-tests: no build folder with tests; run scripts/test.sh first" >&2
  exit 1
fi

export QT_QPA_PLATFORM=offscreen
for d in "${dirs[@]}"; do
  echo "== window tests in $d, up to $count runs each"
  (
    # The sanitizer build reads its options (leak detection on) from one place.
    if grep -q "QUORVANE_SANITIZE:BOOL=ON" "$d/CMakeCache.txt"; then
      source scripts/sanitizer-options.sh
    fi
    ctest --test-dir "$d" -L gui --repeat until-fail:"$count" -j "$(nproc)" --output-on-failure
  )
done
