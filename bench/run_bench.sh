#!/usr/bin/env bash
# Benchmark: tevanor on a real-size sample history file (A-grid 431 x 433 x
# 42) against the floor of reading the same fields with the netCDF library
# alone. Not part of the test run.
#
#   bash bench/run_bench.sh [FRAMES] [extra tevanor switches as POS=VALUE ...]
# e.g. bash bench/run_bench.sh 2 2=1 3=1   (sigma- and pressure-level products on)
set -euo pipefail
cd "$(dirname "$0")/.."
frames=${1:-2}
shift || true
bash scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTEVANOR_TESTS=OFF >/dev/null
cmake --build build/release -j "$(nproc)" >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
./build/release/tools/make_sample_history -o "$work/history.nc" --frames "$frames" \
  --ix 217 --jy 434 --kz 43 --dx 0.02 --dy 0.02 --storm-center "$work/storm_center" >/dev/null

args=("$work/history.nc" 0 0 0 0 0 0 0 0 0 0 0 1 L 09 2024091000 10.0 20.0 0.8 0.1 0 300.0 0 0 TEVA 0 0 0 "$frames")
all=""
for setting in "$@"; do
  pos=${setting%%=*}
  args[$((pos - 1))]=${setting#*=}
  case $pos in 2|3|4|6|7|9|27) all="--all" ;; esac
done

cpu_seconds() {  # CPU seconds (user + system) of a command
  local out
  out=$(mktemp)
  /usr/bin/time -o "$out" -f "%U %S" "$@" >/dev/null 2>&1 || true
  awk '{ printf "%.3f", $1 + $2 }' "$out"
  rm -f "$out"
}
[ -x /usr/bin/time ] || bash scripts/install-deps.sh time

floor=$(cd "$work" && cpu_seconds "$OLDPWD/build/release/tools/bench_read_fields" history.nc $all)
run=$(cd "$work" && cpu_seconds "$OLDPWD/build/release/driver/tevanor" "${args[@]}")
if [ -n "$all" ]; then
  # Writing the same output bytes is part of the floor once products are on.
  bytes=$(cat "$work"/*.dat 2>/dev/null | wc -c)
  write=$(cpu_seconds dd if=/dev/zero of="$work/floor.bin" bs=1M count=$(( (bytes + 1048575) / 1048576 )) conv=fsync)
  floor=$(awk -v a="$floor" -v b="$write" 'BEGIN { printf "%.3f", a + b }')
fi
echo "frames:          $frames"
echo "floor (read$( [ -n "$all" ] && echo " + write")): $floor s"
echo "tevanor:         $run s"
awk -v a="$run" -v b="$floor" 'BEGIN { printf "ratio:           %.2f\n", (b > 0 ? a / b : 0) }'
