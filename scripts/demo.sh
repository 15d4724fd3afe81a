#!/usr/bin/env bash
# Installs what is missing, builds tevanor, writes a sample forecast (a
# synthetic storm over four frames, one history file per forecast time) into
# sample-run/, runs tevanor once per frame in forecast-time order, and shows
# what it produced.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTEVANOR_TESTS=OFF >/dev/null
cmake --build build/release -j "$(nproc)"

top=$PWD
run=$top/sample-run
rm -rf "$run"
mkdir -p "$run"
cd "$run"
frames=4
"$top/build/release/tools/make_sample_history" -o history.nc --frames "$frames" --per-frame \
  --interval 180 --storm-center storm_center --print-centres > true_centres.txt
echo "Sample history files and the vortex's true centres:"
ls history.nc_*
cat true_centres.txt

# The 29 positional arguments (see README.md): every product on (sigma,
# pressure, height, swath, basic, cylinder with tilt tracking, CFAD), the
# surface layer on, the storm in the Atlantic basin (L), cyclone 09,
# forecast start 2024091000, technique TEVA, descriptors declaring $frames
# times.
for file in history.nc_*; do
  echo
  echo "=== tevanor $file"
  "$top/build/release/driver/tevanor" "$file" \
    1 1 1 1 1 1 1 1 \
    0 0 1 \
    1 L 09 2024091000 \
    10.0 20.0 0.8 0.1 0 \
    300.0 0 0 \
    TEVA 0 0 0 "$frames" | grep -v '^ [A-Z0-9]\{1,9\} *[0-3] ' || true
done

echo
echo "=== Files in $run"
ls -l
for f in fcst_track.msg fcst_track.txt atcf_track.txt storm_center; do
  if [ -s "$f" ]; then
    echo "--- $f"
    cat "$f"
  fi
done
if [ -f sigma_rot.ctl ]; then
  echo
  echo "To plot, open a descriptor in GrADS, for example:"
  echo "  cd $run && grads -l -c 'open sigma_rot.ctl'   (then: d ps)"
fi
