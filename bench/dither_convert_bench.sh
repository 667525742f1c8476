#!/usr/bin/env bash
# Times quorvane-convert on one 700x550 24-bit BMP picture, as a whole
# process, with the bands and with --dither, interleaved runs, medians, and
# prints the ratio. It prints figures; it is no test and has no pass mark.
#
# Usage: bench/dither_convert_bench.sh [path/to/quorvane-convert] [runs]
set -euo pipefail

bench_dir=$(dirname "$(realpath "$0")")
converter=$(realpath "${1:-$(dirname "$0")/../build/bin/quorvane-convert}")
runs=${2:-41}
work=$(mktemp -d -p "${BENCH_TMPFS_DIR:-/dev/shm}")
trap 'rm -rf "$work"' EXIT
cd "$work"

# A valid template, and a picture of smooth colour ramps, edges and noise.
{ printf '**TI83**\x1a\x0a\x00'; head -c 6562 /dev/zero; } > config.dat
python3 - <<'PY'
import random, struct
w, h = 700, 550
random.seed(1)
row_bytes = (3 * w + 3) // 4 * 4
rows = []
for y in range(h - 1, -1, -1):  # stored bottom-up
    row = bytearray()
    for x in range(w):
        n = random.randint(-40, 40) if y > 450 else 0
        inside = (x - 350) ** 2 + (y - 275) ** 2 < 150 ** 2
        r = min(255, max(0, x * 255 // w + n))
        g = min(255, max(0, (40 if inside else y * 255 // h) + n))
        b = min(255, max(0, 200 - x // 4 + n))
        row += bytes((b, g, r))
    rows.append(bytes(row) + bytes(row_bytes - 3 * w))
pixels = b"".join(rows)
header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
open("picture.bmp", "wb").write(header + info + pixels)
PY

source "$bench_dir/timing.sh"

bands=("$converter" picture.bmp --entire --seed 1 --template config.dat -o bands.83p)
dither=("$converter" picture.bmp --entire --dither --seed 1 --template config.dat -o dither.83p)
"${bands[@]}" && "${dither[@]}"  # warm the caches and check both work

w_b=() c_b=() w_d=() c_d=()
for ((i = 0; i < runs; i++)); do  # interleaved, so changes in load hit both alike
  read -r w c < <(measure "${bands[@]}") && w_b+=("$w") c_b+=("$c")
  read -r w c < <(measure "${dither[@]}") && w_d+=("$w") c_d+=("$c")
done

printf 'One 700x550 24-bit BMP, --entire, whole process, medians of %d interleaved runs:\n' "$runs"
printf '  %-26s %12s %12s\n' "" "wall clock" "processor"
printf '  %-26s %9s ms %9s ms\n' "bands" "$(ms "$(median "${w_b[@]}")")" "$(ms "$(median "${c_b[@]}")")"
printf '  %-26s %9s ms %9s ms\n' "--dither" "$(ms "$(median "${w_d[@]}")")" "$(ms "$(median "${c_d[@]}")")"
printf '  dithered / bands %15s x %10s x   (target: at most 2 x)\n' \
  "$(ratio "$(median "${w_d[@]}")" "$(median "${w_b[@]}")")" \
  "$(ratio "$(median "${c_d[@]}")" "$(median "${c_b[@]}")")"
