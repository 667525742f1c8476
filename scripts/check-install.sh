#!/usr/bin/env bash
# Checks the desktop integration of a finished build: validates the desktop
# entry and the AppStream metainfo, installs into a staging folder (DESTDIR)
# and runs the installed programs from there, with their data found through
# the install layout only, then builds the Debian package and looks inside.
#   scripts/check-install.sh [BUILD_DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
version=$(sed -n 's/^project(quorvane VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)

fail() {
  echo "check-install: $*" >&2
  exit 1
}

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

# ---- The desktop entry and the metainfo, as built -------------------------------
desktop_file=$(ls "$build"/share/applications/*.desktop)
metainfo=$(ls "$build"/share/metainfo/*.metainfo.xml)
desktop-file-validate "$desktop_file"
appstreamcli validate --no-net "$metainfo"

# ---- Install into a staging folder ------------------------------------------------
DESTDIR="$stage/root" cmake --install "$build" --prefix /usr >/dev/null
usr="$stage/root/usr"
for f in bin/quorvane bin/quorvane-convert bin/quorvane-sim bin/quorvane-send \
  share/quorvane/config.dat share/quorvane/help.HLP \
  share/quorvane/locale/fr.mo share/quorvane/locale/de.mo share/quorvane/locale/nl.mo \
  share/quorvane/locale/es.mo \
  "share/applications/$(basename "$desktop_file")" "share/metainfo/$(basename "$metainfo")" \
  share/man/man1/quorvane.1.gz share/man/man1/quorvane-convert.1.gz \
  share/man/man1/quorvane-sim.1.gz share/man/man1/quorvane-send.1.gz; do
  [ -e "$usr/$f" ] || fail "not installed: $f"
done
for size in 16 32 48 64 128 256; do
  icon="$usr/share/icons/hicolor/${size}x${size}/apps/quorvane.png"
  [ -f "$icon" ] || fail "icon not installed: $icon"
  # The PNG header holds width and height as big-endian words at 16 and 20.
  read -r w h < <(od -An -tu1 -j16 -N8 "$icon" |
    awk '{ print $1*16777216 + $2*65536 + $3*256 + $4, $5*16777216 + $6*65536 + $7*256 + $8 }')
  [ "$w" = "$size" ] && [ "$h" = "$size" ] || fail "$icon is ${w}x${h}, not ${size}x${size}"
done
grep -q '^Exec=quorvane %f$' "$usr/share/applications/"*.desktop || fail "desktop entry: Exec"
for page in "$usr"/share/man/man1/*.1.gz; do
  warnings=$(zcat "$page" | groff -man -Tutf8 -ww -z 2>&1)
  [ -z "$warnings" ] || fail "$page: $warnings"
done

# ---- Run the installed programs ------------------------------------------------------
# A clean user (no personal template), no system data folders, and a decoy
# "config.dat" in the current folder: the template can only come from
# <bin>/../share/quorvane.
home="$stage/home"
work="$stage/work"
mkdir -p "$home" "$work"
echo "not a template" >"$work/config.dat"
# A black 96x64 24-bit BMP: the 54-byte header, then 18432 zero bytes.
picture="$stage/black.bmp"
{
  printf 'BM\x36\x48\x00\x00\x00\x00\x00\x00\x36\x00\x00\x00'
  printf '\x28\x00\x00\x00\x60\x00\x00\x00\x40\x00\x00\x00\x01\x00\x18\x00'
  printf '\x00\x00\x00\x00\x00\x48\x00\x00\x13\x0b\x00\x00\x13\x0b\x00\x00'
  printf '\x00\x00\x00\x00\x00\x00\x00\x00'
  head -c 18432 /dev/zero
} >"$picture"
(
  cd "$work"
  export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_DIRS="$stage/none"
  "$usr/bin/quorvane-convert" --name INSTALL --seed 1 "$picture" -o out.83p
  [ "$(stat -c %s out.83p)" = 6573 ] || fail "installed quorvane-convert wrote a wrong file"
  "$usr/bin/quorvane-sim" --seconds 15 out.83p >/dev/null ||
    fail "the installed converter's program does not run on the model"
  said=$(QT_QPA_PLATFORM=offscreen "$usr/bin/quorvane" --version)
  [ "$said" = "quorvane $version" ] || fail "installed quorvane --version says '$said'"
)

# ---- The Debian package ------------------------------------------------------------------
(cd "$build" && cpack -G DEB -B "$stage/package" >/dev/null)
deb=$(ls "$stage"/package/*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libqt6widgets6 libqt6gui6 libz80ex1 libticables2 qt6-qpa-plugins \
  fonts-liberation2; do
  [[ "$depends" == *"$needed"* ]] || fail "package does not depend on $needed: $depends"
done
contents=$(dpkg-deb -c "$deb")
for f in ./usr/bin/quorvane ./usr/share/quorvane/config.dat \
  ./usr/share/icons/hicolor/256x256/apps/quorvane.png; do
  [[ "$contents" == *" $f"* ]] || fail "package lacks $f"
done
echo "check-install: desktop entry, metainfo, install and package are fine ($(basename "$deb"))"
