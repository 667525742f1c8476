#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan, UBSan with float-cast-overflow)
# and runs each for a fixed budget, starting from the seeds in fuzz/corpus/.
#   scripts/fuzz.sh [SECONDS] [TARGET...]   SECONDS per target, default 60
# New inputs collect in build-fuzz/corpus/, findings in build-fuzz/findings/;
# a crash, a hang or a leak fails the script. What the code under test writes
# to stderr (libpng's complaints) is dropped; the fuzzer's own reports stay.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
export QT_QPA_PLATFORM=offscreen

CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVANE_FUZZ=ON
cmake --build build-fuzz -j "$(nproc)" --target fuzz

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for exe in build-fuzz/fuzz-bin/*; do targets+=("$(basename "$exe")"); done
fi
mkdir -p build-fuzz/findings
for name in "${targets[@]}"; do
  echo "== $name: ${seconds} s"
  mkdir -p "build-fuzz/corpus/$name"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    "build-fuzz/fuzz-bin/$name" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=2048 \
    -close_fd_mask=2 -print_final_stats=1 -artifact_prefix="build-fuzz/findings/$name-" \
    "build-fuzz/corpus/$name" "fuzz/corpus/$name"
done
