#!/usr/bin/env bash
# Installs the Debian packages that building and testing Quorvane need,
# skipping those already present. Installing needs root: as root it runs
# apt-get itself, otherwise through sudo where there is one.
set -euo pipefail

packages=(
  build-essential cmake pkg-config gettext
  qt6-base-dev qt6-base-dev-tools
  libgtest-dev
  libz80ex-dev z80asm
  libtifiles-dev
  libticables-dev libticalcs-dev libusb-1.0-0-dev
  fonts-dejavu-core fonts-dejavu-extra fonts-liberation2
  desktop-file-utils appstream groff-base dpkg-dev
  clang libclang-rt-14-dev
  xvfb openbox x11-utils xdotool
  emscripten nodejs chromium libheif-examples
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Debian's npm comes apart from nodejs; other builds of nodejs carry their own.
command -v npm >/dev/null 2>&1 || missing+=(npm)

if [ ${#missing[@]} -gt 0 ]; then
  as_root=()
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
      echo "install-deps: these packages are missing: ${missing[*]}" >&2
      echo "install-deps: installing them needs root; run this as root or install sudo" >&2
      exit 1
    fi
    as_root=(sudo)
  fi
  "${as_root[@]}" apt-get update
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y --no-install-recommends "${missing[@]}"
fi

# The web page's tests drive Chromium with puppeteer-core, pinned in
# web/package-lock.json: npm ci installs exactly that, and again whenever
# the lock file is newer than the installed packages.
web="$(dirname "$0")/../web"
if [ ! "$web/node_modules/.package-lock.json" -nt "$web/package-lock.json" ]; then
  (cd "$web" && npm ci --no-audit --no-fund)
fi
