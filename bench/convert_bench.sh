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

bench_dir=$(dirname "$(realpath "$0")")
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

# A valid template, named on every run: the signature and 6573 bytes in all.
{ printf '**TI83**\x1a\x0a\x00'; head -c 6562 /dev/zero; } > config.dat
cp config.dat "$disk/"

"$magick" -size 700x550 plasma:fractal -seed 1 -type TrueColor BMP3:picture.bmp 2>/dev/null ||
  "$magick" -size 700x550 gradient:navy-orange -type TrueColor BMP3:picture.bmp
mkdir batch out
for ((i = 0; i < count; i++)); do cp picture.bmp "batch/p$i.bmp"; done
cp -r batch "$disk/batch"
mkdir "$disk/out"

source "$bench_dir/timing.sh"

ours=("$converter" picture.bmp --entire --seed 1 --template config.dat -o out.83p)
theirs=("$magick" picture.bmp -crop 700x550+0+0 +repage -sample '192x128!' -colorspace Gray
  out.pgm)
startup=("$converter" --version)
"${ours[@]}" && "${theirs[@]}" >/dev/null 2>&1  # warm the caches and check both work

w_ours=() c_ours=() w_theirs=() c_theirs=() w_startup=() c_startup=() w_nothing=() c_nothing=()
for ((i = 0; i < runs; i++)); do  # interleaved, so changes in load hit both alike
  read -r w c < <(measure "${ours[@]}") && w_ours+=("$w") c_ours+=("$c")
  read -r w c < <(measure "${theirs[@]}") && w_theirs+=("$w") c_theirs+=("$c")
  read -r w c < <(measure "${startup[@]}") && w_startup+=("$w") c_startup+=("$c")
  # Any process at all (/bin/true): what starting one costs on this machine.
  read -r w c < <(measure true) && w_nothing+=("$w") c_nothing+=("$c")
done

# The batches, each the best of three: on tmpfs against reading the same
# files, then on disk with its syncs and without.
best() {  # best "WALL CPU" of three runs, by wall clock
  local best_w= best_c= w c
  for _ in 1 2 3; do
    read -r w c < <(measure "$@")
    if [ -z "$best_w" ] || [ "$w" -lt "$best_w" ]; then best_w=$w best_c=$c; fi
  done
  echo "$best_w $best_c"
}
read -r cat_w cat_c < <(best sh -c 'cat batch/*.bmp > /dev/null')
read -r batch_w batch_c < <(best "$converter" batch/*.bmp --entire --seed 1 --template config.dat -o out/)
[ "$(ls out | wc -l)" -eq "$count" ] || { echo "the batch did not write $count files" >&2; exit 1; }
cd "$disk"
read -r disk_w disk_c < <(best "$converter" batch/*.bmp --entire --seed 1 --template config.dat -o out/)
nosync_w=
if [ -n "$eatmydata" ]; then
  read -r nosync_w nosync_c < <(best "$eatmydata" "$converter" batch/*.bmp --entire --seed 1 --template config.dat -o out/)
fi

row() { printf '  %-26s %9s ms %9s ms\n' "$1" "$2" "$3"; }
echo "ImageMagick: $magick"
printf 'One 700x550 24-bit BMP, --entire, whole process, medians of %d interleaved runs:\n' "$runs"
printf '  %-26s %12s %12s\n' "" "wall clock" "processor"
row "quorvane-convert" "$(ms "$(median "${w_ours[@]}")")" "$(ms "$(median "${c_ours[@]}")")"
row "ImageMagick convert" "$(ms "$(median "${w_theirs[@]}")")" "$(ms "$(median "${c_theirs[@]}")")"
row "quorvane-convert --version" "$(ms "$(median "${w_startup[@]}")")" \
  "$(ms "$(median "${c_startup[@]}")")"
row "any process (true)" "$(ms "$(median "${w_nothing[@]}")")" \
  "$(ms "$(median "${c_nothing[@]}")")"
printf '  single-picture ratio %12s x %10s x   (ImageMagick / ours; target: at least 5 x)\n' \
  "$(ratio "$(median "${w_theirs[@]}")" "$(median "${w_ours[@]}")")" \
  "$(ratio "$(median "${c_theirs[@]}")" "$(median "${c_ours[@]}")")"
# What each program adds to the start of a process, which no program can go
# below; where starting a process is dear, this shows the programs' own work.
net() { awk -v a="$1" -v b="$2" -v z="$3" 'BEGIN { printf "%.2f", (a - z) / (b - z) }'; }
printf '  the same, net of a process %6s x %10s x\n' \
  "$(net "$(median "${w_theirs[@]}")" "$(median "${w_ours[@]}")" "$(median "${w_nothing[@]}")")" \
  "$(net "$(median "${c_theirs[@]}")" "$(median "${c_ours[@]}")" "$(median "${c_nothing[@]}")")"
printf 'Batch of %d such pictures in one call on tmpfs, a picture (best of 3):\n' "$count"
row "quorvane-convert" "$(ms "$batch_w" "$count")" "$(ms "$batch_c" "$count")"
row "cat floor" "$(ms "$cat_w" "$count")" "$(ms "$cat_c" "$count")"
printf '  batch / cat %21s x %10s x   (target: at most 2 x)\n' \
  "$(ratio "$batch_w" "$cat_w")" "$(ratio "$batch_c" "$cat_c")"
printf 'The same batch on disk (%s), a picture (best of 3):\n' "$disk_parent"
row "with its syncs" "$(ms "$disk_w" "$count")" "$(ms "$disk_c" "$count")"
if [ -n "$nosync_w" ]; then
  row "syncs disabled (eatmydata)" "$(ms "$nosync_w" "$count")" "$(ms "$nosync_c" "$count")"
  printf '  with / without syncs %12s x              (target: at most 2 x)\n' \
    "$(ratio "$disk_w" "$nosync_w")"
  printf '  fsync share %21s %%   of the wall clock with syncs\n' \
    "$(awk -v a="$disk_w" -v b="$nosync_w" 'BEGIN { s = (a - b) / a * 100; if (s < 0) s = 0; printf "%.1f", s }')"
else
  echo "  (install eatmydata for the figures without syncs and the fsync share)"
fi
