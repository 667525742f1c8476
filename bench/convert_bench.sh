#!/usr/bin/env bash
# Times quorvane-convert on 700x550 24-bit BMP pictures and prints the figures:
#  - one picture as a whole process (--entire) against ImageMagick's convert
#    doing the same crop, sample and grey step, interleaved runs, medians;
#  - a batch in one call on tmpfs against the time to read the same files
#    with cat, the floor of any converter;
#  - the same batch on disk with its syncs and with syncs disabled
#    (eatmydata), and the share of the time the syncs take.
# It prints figures; it is no test and has no pass mark.
#
# Usage: bench/convert_bench.sh [path/to/quorvane-convert] [runs] [batch size]
# BENCH_DISK_DIR names a folder on disk for the disk batch (default: the
# current folder); BENCH_TMPFS_DIR one on tmpfs (default: /dev/shm).
set -euo pipefail

converter=$(realpath "${1:-$(dirname "$0")/../build/bin/quorvane-convert}")
runs=${2:-21}
count=${3:-200}
disk_parent=$(realpath "${BENCH_DISK_DIR:-.}")
tmpfs_parent=${BENCH_TMPFS_DIR:-/dev/shm}

# The real ImageMagick binary, not a wrapper script that may stand first on PATH.
magick=$(command -v convert-im6.q16 || command -v magick || command -v convert) ||
  { echo "ImageMagick is not installed (apt-get install imagemagick)" >&2; exit 1; }
magick=$(realpath "$magick")
eatmydata=$(command -v eatmydata || true)

work=$(mktemp -d -p "$tmpfs_parent")
disk=$(mktemp -d -p "$disk_parent")
trap 'rm -rf "$work" "$disk"' EXIT
cd "$work"

# A valid template: the signature and 6573 bytes in all.
{ printf '**TI83**\x1a\x0a\x00'; head -c 6562 /dev/zero; } > config.dat
cp config.dat "$disk/"

"$magick" -size 700x550 plasma:fractal -seed 1 -type TrueColor BMP3:picture.bmp 2>/dev/null ||
  "$magick" -size 700x550 gradient:navy-orange -type TrueColor BMP3:picture.bmp
mkdir batch out
for ((i = 0; i < count; i++)); do cp picture.bmp "batch/p$i.bmp"; done
cp -r batch "$disk/batch"
mkdir "$disk/out"

# Wall-clock microseconds of one command, from bash's own clock (no fork).
elapsed_us() {
  local start=${EPOCHREALTIME/./}
  "$@" >/dev/null 2>&1
  local end=${EPOCHREALTIME/./}
  echo $((end - start))
}
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# Milliseconds, two decimals, from microseconds and a divisor.
ms() { awk -v us="$1" -v n="${2:-1}" 'BEGIN { printf "%.2f", us / n / 1000 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

ours=("$converter" picture.bmp --entire --seed 1 -o out.83p)
theirs=("$magick" picture.bmp -crop 700x550+0+0 +repage -sample '192x128!' -colorspace Gray
  out.pgm)
startup=("$converter" --version)
"${ours[@]}" && "${theirs[@]}"  # warm the caches and check both work

t_ours=() t_theirs=() t_startup=()
for ((i = 0; i < runs; i++)); do  # interleaved, so changes in load hit both alike
  t_ours+=("$(elapsed_us "${ours[@]}")")
  t_theirs+=("$(elapsed_us "${theirs[@]}")")
  t_startup+=("$(elapsed_us "${startup[@]}")")
done
m_ours=$(median "${t_ours[@]}") m_theirs=$(median "${t_theirs[@]}")
m_startup=$(median "${t_startup[@]}")

# The batch on tmpfs, against reading the same files; each the best of three.
best() {
  local best_us= us
  for _ in 1 2 3; do
    us=$(elapsed_us "$@")
    [ -z "$best_us" ] || [ "$us" -lt "$best_us" ] && best_us=$us
  done
  echo "$best_us"
}
cat_us=$(best sh -c 'cat batch/*.bmp > /dev/null')
batch_us=$(best "$converter" batch/*.bmp --entire --seed 1 -o out/)
[ "$(ls out | wc -l)" -eq "$count" ] || { echo "the batch did not write $count files" >&2; exit 1; }

# The batch on disk, with its syncs and without.
cd "$disk"
disk_us=$(best "$converter" batch/*.bmp --entire --seed 1 -o out/)
nosync_us=
[ -n "$eatmydata" ] && nosync_us=$(best "$eatmydata" "$converter" batch/*.bmp --entire --seed 1 -o out/)

echo "ImageMagick: $magick"
printf 'One 700x550 24-bit BMP, --entire, whole process, median of %d interleaved runs:\n' "$runs"
printf '  quorvane-convert          %8s ms\n' "$(ms "$m_ours")"
printf '  ImageMagick convert       %8s ms\n' "$(ms "$m_theirs")"
printf '  single-picture ratio      %8s x    (ImageMagick / ours; target: at least 5 x)\n' \
  "$(ratio "$m_theirs" "$m_ours")"
printf '  quorvane-convert --version alone: %s ms\n' "$(ms "$m_startup")"
printf 'Batch of %d such pictures in one call, on tmpfs (best of 3):\n' "$count"
printf '  quorvane-convert          %8s ms a picture\n' "$(ms "$batch_us" "$count")"
printf '  cat floor                 %8s ms a picture\n' "$(ms "$cat_us" "$count")"
printf '  batch / cat               %8s x    (target: at most 2 x)\n' \
  "$(ratio "$batch_us" "$cat_us")"
printf 'The same batch on disk (%s, best of 3):\n' "$disk_parent"
printf '  with its syncs            %8s ms a picture\n' "$(ms "$disk_us" "$count")"
if [ -n "$nosync_us" ]; then
  printf '  syncs disabled            %8s ms a picture\n' "$(ms "$nosync_us" "$count")"
  printf '  with / without syncs      %8s x    (target: at most 2 x)\n' \
    "$(ratio "$disk_us" "$nosync_us")"
  printf '  fsync share               %8s %%\n' \
    "$(awk -v a="$disk_us" -v b="$nosync_us" 'BEGIN { s = (a - b) / a * 100; if (s < 0) s = 0; printf "%.1f", s }')"
else
  echo "  (install eatmydata for the figures without syncs and the fsync share)"
fi
