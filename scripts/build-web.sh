#!/usr/bin/env bash
# Builds the web page into build-web/site (or FOLDER/site): the program
# templates and the icon from the native build, then the core compiled to
# WebAssembly with Debian's emscripten, and the page around it.
#   scripts/build-web.sh [FOLDER]
# The native build folder is build/, or $QUORVANE_NATIVE_BUILD.
set -euo pipefail
cd "$(dirname "$0")/.."

out="$(realpath -m "${1:-build-web}")"
native="$(realpath -m "${QUORVANE_NATIVE_BUILD:-build}")"
jobs="${QUORVANE_JOBS:-2}"
# emscripten's own tools are node programs that need Debian's node modules.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"

for tool in em++ emcmake node; do
  command -v "$tool" >/dev/null || { echo "build-web: $tool is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
done

if [ ! -f "$native/CMakeCache.txt" ]; then
  cmake -S . -B "$native" -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$native" -j "$jobs" --target config_dat config8x_dat quorvane-render-icon
"$native/build-tools/quorvane-render-icon" "$out/icons" quorvane 192 512

# emcmake would pick "node --experimental-wasm-threads", which node 20 refuses.
emcmake cmake -S web/wasm -B "$out" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$(command -v node)" \
  -DQUORVANE_TEMPLATE_DIR="$native/share/quorvane" \
  -DQUORVANE_ICON_DIR="$out/icons" \
  -DQUORVANE_SITE_DIR="$out/site" >/dev/null
cmake --build "$out" -j "$jobs" --target web_site

echo "The page is in $out/site: put its files on any static web host, or run scripts/serve-web.sh"
