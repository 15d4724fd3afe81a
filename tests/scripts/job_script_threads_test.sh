#!/usr/bin/env bash
# The Slurm job script's thread settings outside Slurm: it sets none of its
# own, so tevanor starts its threads as when it is run by hand with the same
# environment: a thread setting of the user's as given, none at all as
# tevanor's defaults (one thread per usable CPU). The OpenMP runtime's
# display of its settings (OMP_DISPLAY_ENV, on tevanor's error stream, which
# the job script appends to NAME.err) shows what the threads started with.
# The settings under Slurm are checked by slurm_jobs_test.sh.
#
#   bash tests/scripts/job_script_threads_test.sh JOB_SCRIPT TEVANOR MAKE_SAMPLE_HISTORY
set -uo pipefail
me=job_script_threads_test
if [ $# -ne 3 ]; then
  echo "usage: $me JOB_SCRIPT TEVANOR MAKE_SAMPLE_HISTORY" >&2
  exit 2
fi
job_script=$(readlink -f "$1")
tevanor=$(readlink -f "$2")
make_sample_history=$(readlink -f "$3")

fail() {
  echo "$me: FAILED: $*" >&2
  exit 1
}
# Nothing of the environment the test was started in counts.
unset OMP_NUM_THREADS OMP_WAIT_POLICY GOMP_SPINCOUNT OMP_DISPLAY_ENV TEVANOR $(compgen -v SLURM_)
work=$(mktemp -d /tmp/tevanor-threads.XXXXXX) || fail "cannot make a temporary directory"
trap 'rm -rf "$work"' EXIT
"$make_sample_history" -o "$work/history.nc" --frames 1 --storm-center "$work/storm_center" > /dev/null ||
  fail "make_sample_history"
# The storm records only.
args=(0 0 0 0 0 0 0 0 0 0 1 1 L 09 2024091000 10.0 20.0 0.8 0.1 0 300.0 0 0 TEVA 0 0 0 1)

# The thread settings the runtime shows it started with.
shown() { grep -E "^  (OMP_NUM_THREADS|OMP_WAIT_POLICY|GOMP_SPINCOUNT) = " "$1"; }

# Each line: the settings | how the job script names the threads | the
# thread count the runtime must show (empty: whatever tevanor run by hand
# shows).
cases=(
  "|tevanor's default threads|"
  "OMP_NUM_THREADS=4|4 threads|4"
  "OMP_WAIT_POLICY=active|tevanor's default threads|"
  "GOMP_SPINCOUNT=100 OMP_NUM_THREADS=3|3 threads|3"
)
for case in "${cases[@]}"; do
  IFS='|' read -r settings threads count <<< "$case"
  read -ra settings <<< "$settings"
  run=$(mktemp -d "$work/run.XXXXXX") || fail "cannot make a run directory"
  mkdir "$run/job" "$run/by_hand"
  cp "$work/storm_center" "$run/job/"
  cp "$work/storm_center" "$run/by_hand/"
  said=$(cd "$run" && env "${settings[@]}" OMP_DISPLAY_ENV=verbose TEVANOR="$tevanor" \
    bash "$job_script" job "$work/history.nc" "${args[@]}" 2>&1 > /dev/null)
  status=$?
  wanted="tevanor_frame: job ?, restart 0: history.nc in $run/job, $threads
tevanor_frame: exit status 0"
  [ "$status" -eq 0 ] && [ "$said" = "$wanted" ] ||
    fail "the job script with \"${settings[*]}\": status $status, said
$said
wanted
$wanted"
  (cd "$run/by_hand" && env "${settings[@]}" OMP_DISPLAY_ENV=verbose "$tevanor" "$work/history.nc" \
    "${args[@]}" > history.nc.log 2> history.nc.err) ||
    fail "tevanor by hand with \"${settings[*]}\": $(cat "$run/by_hand/history.nc.err")"
  diff <(shown "$run/by_hand/history.nc.err") <(shown "$run/job/history.nc.err") >&2 ||
    fail "with \"${settings[*]}\" the job script's run started its threads unlike a run by hand (<)"
  if [ -n "$count" ]; then
    shown "$run/job/history.nc.err" | grep -qxF "  OMP_NUM_THREADS = '$count'" ||
      fail "with \"${settings[*]}\" the job script's run did not start $count threads: $(shown "$run/job/history.nc.err")"
  fi
done
echo "$me: passed"
