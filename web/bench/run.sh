#!/usr/bin/env bash
# The web page's figures: the core's time as WebAssembly (the page's SIMD and
# plain builds, with the flags the page ships) against native on the same
# work, then the page in headless Chromium (ready time, a bar moved on a
# 700x550 picture, 12- and 48-megapixel photos opened, the page's size
# without and the HEIC decoder's).
#   web/bench/run.sh [SITE_FOLDER]     (default build-web/site)
# The WebAssembly timing programs are built in the site's build folder, the
# one above SITE_FOLDER (build-web, or build/web-wasm).
set -euo pipefail
cd "$(dirname "$0")/../.."
site="$(realpath "${1:-build-web/site}")"
wasm_build="$(dirname "$site")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"

if [ ! -f "$wasm_build/CMakeCache.txt" ]; then
  echo "web/bench: no WebAssembly build in $wasm_build (scripts/build-web.sh)" >&2
  exit 1
fi
cmake --build "$wasm_build" --target core_bench_simd core_bench_plain >/dev/null
# Native as the desktop tool and quorvane-convert are built (RelWithDebInfo).
g++ -std=c++20 -O2 -Wall -Wextra -I. web/bench/core_bench.cpp calcfile/*.cpp -o "$work/core_native"
read -r ns nb nd < <("$work/core_native")
read -r ss sb sd < <(node "$wasm_build/core_bench_simd.js")
read -r ps pb pd < <(node "$wasm_build/core_bench_plain.js")
echo "core on a 700x550 region, ms (native / WebAssembly SIMD / plain; ratios to native):"
awk -v ns="$ns" -v nb="$nb" -v nd="$nd" -v ss="$ss" -v sb="$sb" -v sd="$sd" \
    -v ps="$ps" -v pb="$pb" -v pd="$pd" 'BEGIN {
  row("sample for both gradings", ns, ss, ps)
  row("bands", nb, sb, pb)
  row("dithered", nd, sd, pd)
  row("all", ns + nb + nd, ss + sb + sd, ps + pb + pd)
}
function row(what, n, s, p) {
  printf "  %-25s %7.2f / %7.2f / %7.2f   SIMD %.2fx, plain %.2fx, SIMD against plain %.2f\n", what, n, s, p, s / n, p / n, s / p
}'

node web/bench/page_bench.mjs "$site"
