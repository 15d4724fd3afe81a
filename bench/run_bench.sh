#!/usr/bin/env bash
# Benchmark: one frame of a real-size sample history file (A-grid
# 431 x 433 x 42) through tevanor, each run side by side with its floor:
#   every product on    reading every history field once with the netCDF
#                       library, then writing as many bytes as tevanor's
#                       output files took (bench_read_fields --all --write)
#   storm records only  reading the 10 fields of that run (bench_read_fields)
# Whole-process wall times, medians of RUNS runs (default 5), tevanor's
# user and system times, peak memory (maximum resident set). Two forms:
#   (default)  nothing reaches the disk within a run on either side: tevanor
#              syncs its frame journal at the start of every frame and its
#              files at the end, which waits for the disk, so both sides run
#              with Debian's libeatmydata preloaded, which makes fsync and
#              fdatasync return at once
#   --sync     both sides wait for the disk: tevanor as it runs, and the
#              floor writes as many bytes as tevanor's output files took
#              (both rows) and then syncs them (fdatasync of its file, fsync
#              of the directory; bench_read_fields --sync)
# The rows a user runs: every product on and the storm records only on
# every CPU the bench may use (its affinity mask), then one every-product
# frame, and its floor, pinned to the first 4 and to the first 2 of those
# CPUs (taskset) with tevanor's defaults (no OMP_NUM_THREADS,
# OMP_WAIT_POLICY or GOMP_SPINCOUNT), as a job bound to its share of a
# node runs it.
# Each row begins with one untimed run of each side.
# Before every run of either side of the every-product rows the same 3 GiB
# of memory are taken, touched and given back (bench_read_fields --warm):
# on a virtual machine, memory left unused for a few seconds goes back to
# the host and is several times slower to take again, which would
# otherwise charge whichever side ran after a pause. The storm-only row
# needs little memory and runs without, before the other rows.
# Then two rows of a shared node, every product on, each against fixed
# thread counts in the same run (tevanor's defaults), in both forms with
# libeatmydata:
#   3 side by side      three frames at once with the defaults, against
#                       three with an even split of the cores (each
#                       cores/3 threads); the wall time until all three end
#   beside busy         one frame with the defaults while as many busy
#                       processes as cores run, against the best of 1, 2
#                       and 4 threads beside the same processes
# Not part of the test run.
#
#   bash bench/run_bench.sh [--sync] [RUNS]
# TEVANOR=path compares another build of tevanor (an earlier version, say)
# with the release build, row by row: in every round of every row both
# builds run, one after the other (in turn first), and each row is
# followed by the other build's line and how much faster the release
# build is (the ratio of the two medians); the shared-node rows run the
# other build's defaults in the same rounds.
set -euo pipefail
cd "$(dirname "$0")/.."
sync_form=0
if [ "${1:-}" = --sync ]; then
  sync_form=1
  shift
fi
runs=${1:-5}
# The CPUs the bench may use, one per line (nproc alone would follow
# OMP_NUM_THREADS).
cpu_list() {
  local list range first last cpu
  list=$(taskset -pc $$ | sed 's/.*: *//')
  for range in ${list//,/ }; do
    first=${range%-*}
    last=${range#*-}
    for ((cpu = first; cpu <= last; cpu++)); do echo "$cpu"; done
  done
}
mapfile -t cpus < <(cpu_list)
cores=${#cpus[@]}
# first_cpus N: the first N of them, as taskset takes them.
first_cpus() { local IFS=,; echo "${cpus[*]:0:$1}"; }
bash scripts/install-deps.sh time eatmydata
no_sync=$(dpkg -L libeatmydata1 | grep '/libeatmydata\.so\.1$' | head -n 1)
[ -n "$no_sync" ] || { echo "bench: libeatmydata.so.1 not found" >&2; exit 1; }
# The shared-node rows compare thread settings, in both forms without the
# disk's waits (three frames' syncs would wait for the one disk).
shared_no_sync=$no_sync
floor_sync=()
if ((sync_form)); then
  no_sync=
  floor_sync=(--sync)
fi
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTEVANOR_TESTS=OFF >/dev/null
cmake --build build/release -j "$cores" >/dev/null
tevanor=$PWD/build/release/driver/tevanor
other=${TEVANOR:-}
if [ -n "$other" ]; then
  [ -x "$other" ] || { echo "bench: TEVANOR=$other is not a program" >&2; exit 1; }
  other=$(realpath "$other")
fi
floor_tool=$PWD/build/release/tools/bench_read_fields

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
./build/release/tools/make_sample_history -o "$work/history.nc" --frames 1 \
  --ix 217 --jy 434 --kz 43 --dx 0.02 --dy 0.02 --storm-center "$work/storm_center" >/dev/null

# Arguments 2..29: every product on (with the tilt and the surface layer),
# and every product off.
all_on=(1 1 1 1 1 1 1 1 0 0 1 1 L 09 2024091000 10.0 20.0 0.8 0.1 0 300.0 0 0 TEVA 0 0 0 1)
all_off=(0 0 0 0 0 0 0 0 0 0 0 1 L 09 2024091000 10.0 20.0 0.8 0.1 0 300.0 0 0 TEVA 0 0 0 1)

# The CPUs of the row being measured (taskset's list; empty: all of them).
pin=
# measure DIR COMMAND...: runs the command in DIR (standard output and error
# discarded, pinned to the row's CPUs) and prints "wall user system peak_MB".
measure() {
  local dir=$1 stats start end pinned=()
  shift
  [ -n "$pin" ] && pinned=(taskset -c "$pin")
  stats=$(mktemp)
  start=$EPOCHREALTIME
  (cd "$dir" && LD_PRELOAD=${no_sync:-${LD_PRELOAD:-}} /usr/bin/time -o "$stats" -f "%U %S %M" \
    "${pinned[@]}" "$@" >/dev/null 2>&1) ||
    { echo "bench: $* failed" >&2; exit 1; }
  end=$EPOCHREALTIME
  awk -v s="$start" -v e="$end" '{ printf "%.6f %.2f %.2f %.0f\n", e - s, $1, $2, $3 / 1024 }' "$stats"
  rm -f "$stats"
}

warm_mb=0
warm() { if [ "$warm_mb" -gt 0 ]; then "$floor_tool" --warm "$warm_mb"; fi; }

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# The thread settings of a row: "env" follows the environment, "default"
# is tevanor's defaults (no thread setting at all).
threads="env"
# The command prefix that leaves no thread setting of the environment.
no_thread_settings=(env -u OMP_NUM_THREADS -u OMP_WAIT_POLICY -u GOMP_SPINCOUNT)
# run_tevanor BUILD DIR ARGS...: one timed run of that build.
run_tevanor() {
  local build=$1 dir=$2
  shift 2
  if [ "$threads" = default ]; then
    measure "$dir" "${no_thread_settings[@]}" "$build" "$@"
  else
    measure "$dir" "$build" "$@"
  fi
}

fresh_run_dir() {
  rm -rf "$work/run"
  mkdir "$work/run"
  cp "$work/storm_center" "$work/run/"
  sync
  warm
}

# print_side LABEL SAMPLES FLOOR_WALL FLOOR_PEAK: the medians of one build.
print_side() {
  local label=$1 samples=$2 fw=$3 fm=$4 tw tu ts tm
  tw=$(cut -d' ' -f1 "$samples" | median)
  tu=$(cut -d' ' -f2 "$samples" | median)
  ts=$(cut -d' ' -f3 "$samples" | median)
  tm=$(cut -d' ' -f4 "$samples" | median)
  awk -v l="$label" -v tw="$tw" -v tu="$tu" -v ts="$ts" -v tm="$tm" -v fw="$fw" -v fm="$fm" \
    'BEGIN { printf "%-24s %8.4f %7.2f %7.2f %8d %9.4f %8d %7.2f\n", l, tw, tu, ts, tm, fw, fm, (fw > 0 ? tw / fw : 0) }'
}

# compare_line SAMPLES_THIS SAMPLES_OTHER: how much faster the release build
# is than the other build (the ratio of the median wall times).
compare_line() {
  local a b
  a=$(cut -d' ' -f1 "$1" | median)
  b=$(cut -d' ' -f1 "$2" | median)
  awk -v a="$a" -v b="$b" \
    'BEGIN { printf "%-24s %8s this build %.1f %% %s (%.4f s against %.4f s)\n", "", "", (a < b ? (b / a - 1) : (a / b - 1)) * 100, (a < b ? "faster" : "slower"), a, b }'
}

# other_turn SAMPLES ARGS...: one timed run of the other build in a fresh
# directory, appended to SAMPLES.
other_turn() {
  local to=$1
  shift
  fresh_run_dir
  run_tevanor "$other" "$work/run" "$work/history.nc" "$@" >>"$to"
}

# row LABEL FLOOR_FIELDS ARGS...: RUNS rounds, each one run of tevanor
# (and of the other build) in a fresh directory and one of its floor;
# prints the row.
row() {
  local label=$1 fields=$2 samples=$work/samples i bytes to_t to_o to_f
  shift 2
  : >"$samples.t"
  : >"$samples.o"
  : >"$samples.f"
  # Run -1 of each side is not timed: the first run after the last row
  # (or after the build) pays one-off system costs.
  for ((i = -1; i < runs; i++)); do
    to_t=$samples.t to_o=$samples.o to_f=$samples.f
    if ((i < 0)); then
      to_t=/dev/null
      to_o=/dev/null
      to_f=/dev/null
    fi
    # The two builds take turns to run first.
    if [ -n "$other" ] && ((i % 2)); then other_turn "$to_o" "$@"; fi
    fresh_run_dir
    run_tevanor "$tevanor" "$work/run" "$work/history.nc" "$@" >>"$to_t"
    if [ "$fields" = --all ] || ((sync_form)); then
      bytes=$(find "$work/run" -type f -printf '%s\n' | awk '{ n += $1 } END { print n }')
      rm -rf "$work/run"
      mkdir "$work/run"
      sync
      warm
      local all=()
      [ "$fields" = --all ] && all=(--all)
      measure "$work/run" "$floor_tool" "$work/history.nc" "${all[@]}" --write "$bytes" floor.bin \
        "${floor_sync[@]}" >>"$to_f"
    else
      sync
      warm
      measure "$work/run" "$floor_tool" "$work/history.nc" >>"$to_f"
    fi
    if [ -n "$other" ] && ! ((i % 2)); then other_turn "$to_o" "$@"; fi
  done
  local fw fm
  fw=$(cut -d' ' -f1 "$samples.f" | median)
  fm=$(cut -d' ' -f4 "$samples.f" | median)
  print_side "$label" "$samples.t" "$fw" "$fm"
  if [ -n "$other" ]; then
    print_side "  TEVANOR build" "$samples.o" "$fw" "$fm"
    compare_line "$samples.t" "$samples.o"
  fi
}

form="no syncs (libeatmydata)"
((sync_form)) && form="syncs to the disk"
echo "one frame, A-grid 431 x 433 x 42; $cores cores ($(first_cpus "$cores")," \
  "load $(cut -d' ' -f1 /proc/loadavg)); OMP_NUM_THREADS=${OMP_NUM_THREADS:-unset};" \
  "medians of $runs runs; $form"
[ -n "$other" ] && echo "this build: $tevanor; TEVANOR build: $other"
printf '%-24s %8s %7s %7s %8s %9s %8s %7s\n' "" "tevanor" "user" "system" "peak" "floor" "peak" ""
printf '%-24s %8s %7s %7s %8s %9s %8s %7s\n' "run" "wall s" "s" "s" "MB" "wall s" "MB" "ratio"
# The storm-only row runs first (and is printed after the row on every
# CPU): after the every-product rows have handed their gigabyte back, a
# run's new pages are slow to come for several runs, and tevanor takes a
# thousand more of them than its floor.
warm_mb=0
storm_row=$(row "storm records only" 10 "${all_off[@]}")
warm_mb=3072
row "every product on" --all "${all_on[@]}"
echo "$storm_row"
threads=default
for n in 4 2; do
  if ((cores >= n)); then
    pin=$(first_cpus "$n")
    row "every product, $n CPUs" --all "${all_on[@]}"
  fi
done
pin=

# The shared-node rows.
# with_threads N COMMAND...: runs the command with N threads (default:
# tevanor's defaults, no thread setting at all).
with_threads() {
  local n=$1
  shift
  if [ "$n" = default ]; then
    "${no_thread_settings[@]}" "$@"
  else
    env -u OMP_WAIT_POLICY -u GOMP_SPINCOUNT OMP_NUM_THREADS="$n" "$@"
  fi
}

# side_by_side BUILD COUNT THREADS: COUNT every-product frames at once, each
# in a fresh directory, with THREADS threads each; prints the wall time
# until the last has ended.
side_by_side() {
  local build=$1 count=$2 threads=$3 n start end pids=()
  for ((n = 0; n < count; n++)); do
    rm -rf "$work/run$n"
    mkdir "$work/run$n"
    cp "$work/storm_center" "$work/run$n/"
  done
  sync
  warm
  start=$EPOCHREALTIME
  for ((n = 0; n < count; n++)); do
    (cd "$work/run$n" && LD_PRELOAD=$shared_no_sync with_threads "$threads" \
      "$build" "$work/history.nc" "${all_on[@]}" >/dev/null 2>&1) &
    pids+=($!)
  done
  for n in "${pids[@]}"; do
    wait "$n" || { echo "bench: $build failed side by side" >&2; exit 1; }
  done
  end=$EPOCHREALTIME
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.6f\n", e - s }'
}

# shared_samples ROUND SETTING: where a shared-node round's time goes (the
# untimed round -1 nowhere).
shared_samples() {
  if (($1 < 0)); then echo /dev/null; else echo "$work/shared.$2"; fi
}

# shared_row LABEL COUNT THREADS...: RUNS rounds (after one untimed), each
# running COUNT frames side by side with the defaults (and the other
# build's defaults) and then with each of THREADS; prints the row: the
# defaults against the best of THREADS.
shared_row() {
  local label=$1 count=$2 i t best=
  shift 2
  local settings=(default "$@")
  for t in "${settings[@]}" other; do : >"$work/shared.$t"; done
  for ((i = -1; i < runs; i++)); do
    if [ -n "$other" ] && ((i % 2)); then
      side_by_side "$other" "$count" default >>"$(shared_samples "$i" other)"
    fi
    for t in "${settings[@]}"; do
      side_by_side "$tevanor" "$count" "$t" >>"$(shared_samples "$i" "$t")"
    done
    if [ -n "$other" ] && ! ((i % 2)); then
      side_by_side "$other" "$count" default >>"$(shared_samples "$i" other)"
    fi
  done
  local medians=() detail=""
  for t in "${settings[@]}"; do
    medians+=("$(median <"$work/shared.$t")")
  done
  for ((i = 1; i < ${#settings[@]}; i++)); do
    detail+=$(awk -v t="${settings[i]}" -v m="${medians[i]}" 'BEGIN { printf ", %s: %.2f s", t, m }')
    if [ -z "$best" ] || awk -v a="${medians[i]}" -v b="${medians[best]}" 'BEGIN { exit !(a < b) }'; then
      best=$i
    fi
  done
  ((${#settings[@]} > 2)) && detail=" (best of${detail#,})" || detail=""
  awk -v l="$label" -v d="${medians[0]}" -v b="${medians[best]}" -v t="${settings[best]}" -v x="$detail" \
    'BEGIN { printf "%-24s %8.4f %9.4f %7.2f   %s threads%s\n", l, d, b, (b > 0 ? d / b : 0), t, x }'
  if [ -n "$other" ]; then
    local o
    o=$(median <"$work/shared.other")
    awk -v o="$o" -v b="${medians[best]}" \
      'BEGIN { printf "%-24s %8.4f %9.4f %7.2f\n", "  TEVANOR build", o, b, (b > 0 ? o / b : 0) }'
    compare_line "$work/shared.default" "$work/shared.other"
  fi
}

busy_pids=()
stop_busy() { for p in "${busy_pids[@]}"; do kill "$p" 2>/dev/null || true; done; busy_pids=(); }
trap 'stop_busy; rm -rf "$work"' EXIT

echo
printf '%-24s %8s %9s %7s\n' "shared node" "defaults" "fixed" ""
printf '%-24s %8s %9s %7s\n' "run" "wall s" "wall s" "ratio"
shared_row "3 side by side" 3 $((cores / 3 > 0 ? cores / 3 : 1))
for ((i = 0; i < cores; i++)); do
  bash -c 'while :; do :; done' &
  busy_pids+=($!)
done
shared_row "beside $cores busy" 1 1 2 4
stop_busy
