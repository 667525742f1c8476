#!/usr/bin/env bash
# Times quorvane-convert against ImageMagick's convert doing only the same
# crop, sample and grey step, on 700x550 24-bit BMP pictures, and prints the
# figures: one picture as a whole process, and a batch of 100 in one call.
#
# Usage: bench/convert_bench.sh [path/to/quorvane-convert] [runs]
set -euo pipefail

converter=${1:-$(dirname "$0")/../build/bin/quorvane-convert}
runs=${2:-20}
converter=$(realpath "$converter")
command -v convert >/dev/null || { echo "ImageMagick's convert is not installed" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# A valid template: the signature and 6573 bytes in all.
{ printf '**TI83**\x1a\x0a\x00'; head -c 6562 /dev/zero; } > config.dat

convert -size 700x550 plasma:fractal -seed 1 -type TrueColor BMP3:picture.bmp 2>/dev/null ||
  convert -size 700x550 gradient:navy-orange -type TrueColor BMP3:picture.bmp
mkdir batch out
for i in $(seq -w 1 100); do cp picture.bmp "batch/p$i.bmp"; done

# Wall-clock microseconds of one command, from bash's own clock (no fork).
elapsed_us() {
  local start=${EPOCHREALTIME/./}
  "$@" >/dev/null 2>&1
  local end=${EPOCHREALTIME/./}
  echo $((end - start))
}
# Milliseconds, two decimals, from a number of microseconds and a divisor.
ms() { awk -v us="$1" -v n="${2:-1}" 'BEGIN { printf "%.2f", us / n / 1000 }'; }

ours=("$converter" picture.bmp --seed 1 -o out.83p)
theirs=(convert picture.bmp -crop 95x63+0+0 +repage -sample '192x128!' -colorspace Gray out.pgm)
startup=("$converter" --version)
"${ours[@]}" && "${theirs[@]}"  # warm the caches and check both work

sum_ours=0 sum_theirs=0 sum_startup=0
for ((i = 0; i < runs; i++)); do  # interleaved, so changes in load hit both alike
  sum_ours=$((sum_ours + $(elapsed_us "${ours[@]}")))
  sum_theirs=$((sum_theirs + $(elapsed_us "${theirs[@]}")))
  sum_startup=$((sum_startup + $(elapsed_us "${startup[@]}")))
done

batch_us=$(elapsed_us "$converter" batch/*.bmp --seed 1 -o out/)
[ "$(ls out | wc -l)" -eq 100 ] || { echo "the batch did not write 100 files" >&2; exit 1; }

printf 'One 700x550 24-bit BMP, whole process, mean of %d runs:\n' "$runs"
printf '  quorvane-convert       %8s ms\n' "$(ms "$sum_ours" "$runs")"
printf '  ImageMagick convert    %8s ms\n' "$(ms "$sum_theirs" "$runs")"
printf '  ratio convert/ours     %8s x    (target: at least 5 x)\n' \
  "$(awk -v a="$sum_theirs" -v b="$sum_ours" 'BEGIN { printf "%.2f", a / b }')"
printf '  quorvane-convert --version alone (loading the program): %s ms\n' \
  "$(ms "$sum_startup" "$runs")"
printf 'Batch of 100 such pictures in one call:\n'
printf '  total                  %8s ms\n' "$(ms "$batch_us")"
printf '  per picture            %8s ms   (target: at most 5 ms)\n' "$(ms "$batch_us" 100)"
