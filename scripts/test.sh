#!/usr/bin/env bash
# Builds Quorvane and runs every test: a normal build, then an
# AddressSanitizer/UndefinedBehaviorSanitizer build of the same tests.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DQUORVANE_SANITIZE=ON
cmake --build build-asan -j "$jobs"
source scripts/sanitizer-options.sh
ctest --test-dir build-asan --output-on-failure -j "$jobs"
