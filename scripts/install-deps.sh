#!/usr/bin/env bash
# Installs the Debian packages that building and testing Quorvane need,
# skipping those already present. Run as root or with sudo.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-base-dev-tools
  libgtest-dev
  libz80ex-dev z80asm
  libtifiles-dev
  libticables-dev libticalcs-dev libusb-1.0-0-dev
  fonts-dejavu-core fonts-dejavu-extra fonts-liberation2
  desktop-file-utils appstream groff-base dpkg-dev
  clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
