#!/usr/bin/env bash
# Installs what is missing, builds tevanor, writes a sample forecast (a
# synthetic storm over four frames, one history file per forecast time) into
# sample-run/, runs tevanor once per frame in forecast-time order, shows
# what it produced, and draws the README's pictures of the storm with GrADS
# (docs/sample_mslp_wind10.png, docs/sample_cylinder_vt.png).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh grads
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTEVANOR_TESTS=OFF >/dev/null
cmake --build build/release -j "$(nproc)"

top=$PWD
run=$top/sample-run
rm -rf "$run"
mkdir -p "$run"
cd "$run"
frames=4
interval=180  # minutes between frames
"$top/build/release/tools/make_sample_history" -o history.nc --frames "$frames" --per-frame \
  --interval "$interval" --storm-center storm_center --print-centres > true_centres.txt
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

# The pictures: GrADS in batch mode at the third frame (+6 h), drawn in the
# run directory and copied into docs/ when both are there.
picture_time=3
picture_hours=$(( (picture_time - 1) * interval / 60 ))
pictures=(sample_mslp_wind10.png sample_cylinder_vt.png)
grads -blc "run $top/scripts/storm_pictures.gs $run $picture_time $picture_hours" > grads.log 2>&1 || true
for png in "${pictures[@]}"; do
  if [ ! -s "$png" ] || grep -q "Error" grads.log; then
    echo "GrADS did not draw $png (see $run/grads.log)" >&2
    exit 1
  fi
done
mkdir -p "$top/docs"
cp "${pictures[@]}" "$top/docs/"
echo
echo "Pictures of the storm at +$picture_hours h: docs/${pictures[0]}, docs/${pictures[1]}"
echo "To plot more, open a descriptor with GrADS in batch mode (no display needed), for example:"
echo "  cd $run && grads -blc \"open bas2d_std.ctl\""
echo "  then type: set t 3, d p0, printim p0.png white, quit (one command a line)"
