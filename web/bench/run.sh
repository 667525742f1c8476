#!/usr/bin/env bash
# The web page's figures: the core's time as WebAssembly against native on
# the same work, then the page in headless Chromium (ready time, a bar moved
# on a 700x550 picture, 12- and 48-megapixel photos opened, the page's size
# without and the HEIC decoder's).
#   web/bench/run.sh [SITE_FOLDER]     (default build-web/site)
set -euo pipefail
cd "$(dirname "$0")/../.."
site="$(realpath "${1:-build-web/site}")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"

sources=(web/bench/core_bench.cpp calcfile/*.cpp)
g++ -std=c++20 -O2 -Wall -Wextra -I. "${sources[@]}" -o "$work/core_native"
em++ -std=c++20 -O2 -Wall -Wextra -I. "${sources[@]}" -sSINGLE_FILE=1 -sENVIRONMENT=node \
  -sALLOW_MEMORY_GROWTH=1 -o "$work/core_wasm.js"
read -r ns nb nd < <("$work/core_native")
read -r ws wb wd < <(node "$work/core_wasm.js")
echo "core on a 700x550 region, ms (native / WebAssembly in node / ratio):"
awk -v ns="$ns" -v nb="$nb" -v nd="$nd" -v ws="$ws" -v wb="$wb" -v wd="$wd" 'BEGIN {
  printf "  sample for both gradings  %7.2f / %7.2f / %.2f\n", ns, ws, ws / ns
  printf "  bands                     %7.2f / %7.2f / %.2f\n", nb, wb, wb / nb
  printf "  dithered                  %7.2f / %7.2f / %.2f\n", nd, wd, wd / nd
  printf "  all                       %7.2f / %7.2f / %.2f\n", ns + nb + nd, ws + wb + wd, (ws + wb + wd) / (ns + nb + nd)
}'

node web/bench/page_bench.mjs "$site"
