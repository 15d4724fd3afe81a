#!/bin/bash
# One frame of a forecast as a Slurm batch job, or one storm's frame as a
# task of a job array:
#
#   sbatch [OPTIONS] tevanor_frame.sbatch RUN_DIR HISTORY_FILE ARGUMENT...
#   sbatch --array=1-N [OPTIONS] tevanor_frame.sbatch --tasks TASK_FILE
#
# runs `tevanor HISTORY_FILE ARGUMENT...` (the 28 arguments after the
# history file) in RUN_DIR, the storm's working directory. In a job array,
# line K of TASK_FILE (K the array task's index, the first line 1) holds
# RUN_DIR HISTORY_FILE ARGUMENT..., separated by blanks. Relative paths are
# taken from the job's working directory. TEVANOR names the program
# (default: tevanor on the PATH).
#
# A thread setting in the job's environment (OMP_NUM_THREADS,
# OMP_WAIT_POLICY, GOMP_SPINCOUNT; sbatch passes on the submitting shell's)
# is kept; otherwise, in a Slurm job, the threads follow the task's CPUs
# (SLURM_CPUS_PER_TASK). Outside Slurm tevanor keeps its own defaults.
#
# tevanor's standard output and error stream are appended to NAME.log and
# NAME.err in RUN_DIR (NAME the history file's name), so every attempt's
# messages are kept; this script's own lines go to the job's output file.
#
# The job ends with tevanor's exit status: 0 the frame is done, now or by an
# earlier run (a requeue or a second submission of a finished frame changes
# nothing), 1 the frame failed, 127 a refusal or a fault of the environment
# (this script's own refusals too). 75, another run working in RUN_DIR, is
# retried here TEVANOR_BUSY_TRIES times in all (default 20), TEVANOR_BUSY_WAIT
# seconds apart (default 30), and ends the job with 75 if it lasts.
#
#SBATCH --job-name=tevanor
#SBATCH --cpus-per-task=2
#SBATCH --requeue
#SBATCH --open-mode=append
set -uo pipefail

say() { printf 'tevanor_frame: %s\n' "$*" >&2; }
refuse() {
  say "$*"
  exit 127
}

if [ "${1-}" = --tasks ]; then
  [ $# -eq 2 ] || refuse "usage: tevanor_frame.sbatch --tasks TASK_FILE (in a job array)"
  task=${SLURM_ARRAY_TASK_ID-}
  [[ $task =~ ^[1-9][0-9]*$ ]] ||
    refuse "--tasks needs a job array with task indexes from 1 (this job's index: \"$task\")"
  mapfile -t lines 2> /dev/null < "$2" || refuse "cannot read the task file \"$2\""
  [ "$task" -le "${#lines[@]}" ] || refuse "the task file \"$2\" has no line $task"
  read -ra words <<< "${lines[task - 1]}"
  [ ${#words[@]} -ge 2 ] ||
    refuse "line $task of the task file \"$2\" does not hold RUN_DIR HISTORY_FILE ARGUMENT..."
  set -- "${words[@]}"
fi
[ $# -ge 2 ] || refuse "usage: tevanor_frame.sbatch RUN_DIR HISTORY_FILE ARGUMENT..."
run_dir=$1
history=$2
shift 2
case $history in
  /*) ;;
  *) history=$PWD/$history ;;
esac
name=${history##*/}
tevanor=${TEVANOR:-tevanor}
busy_tries=${TEVANOR_BUSY_TRIES:-20}
busy_wait=${TEVANOR_BUSY_WAIT:-30}
[[ $busy_tries =~ ^[1-9][0-9]*$ && $busy_wait =~ ^[0-9]+$ ]] ||
  refuse "TEVANOR_BUSY_TRIES must be a whole number from 1 and TEVANOR_BUSY_WAIT one from 0"
tevanor_path=$(type -P -- "$tevanor") || refuse "no program \"$tevanor\" (set TEVANOR to tevanor's path)"
case $tevanor_path in
  /*) ;;
  *) tevanor_path=$PWD/$tevanor_path ;;
esac
cd -- "$run_dir" 2> /dev/null || refuse "cannot enter the run directory \"$run_dir\""
{ exec 3>> "$name.log" 4>> "$name.err"; } 2> /dev/null || refuse "cannot append to \"$name.log\" and \"$name.err\" in $PWD"

# The threads. A setting of the user's (OMP_NUM_THREADS, OMP_WAIT_POLICY,
# GOMP_SPINCOUNT, each as it is in the job's environment, which sbatch takes
# from the submitting shell) is kept as it is. In a Slurm job the thread
# count otherwise follows the CPUs Slurm gave the task, not the node's
# cores; and a thread count set by hand makes the runtime wait for work
# with its own long spin, so tevanor's short one, which gives cores back
# where jobs share a node, is set beside it unless the job sets a wait of
# its own. Outside Slurm nothing is set: tevanor's own defaults follow the
# CPUs it may use.
if [ -n "${SLURM_JOB_ID-}" ]; then
  [ -n "${OMP_NUM_THREADS+set}" ] || export OMP_NUM_THREADS=${SLURM_CPUS_PER_TASK:-1}
  if [ -z "${OMP_WAIT_POLICY+set}" ] && [ -z "${GOMP_SPINCOUNT+set}" ]; then
    export GOMP_SPINCOUNT=3000
  fi
fi

threads="tevanor's default threads"
[ -z "${OMP_NUM_THREADS+set}" ] || threads="$OMP_NUM_THREADS threads"
say "job ${SLURM_JOB_ID:-?}${SLURM_ARRAY_TASK_ID:+ (array task $SLURM_ARRAY_TASK_ID)}," \
  "restart ${SLURM_RESTART_COUNT:-0}: $name in $PWD, $threads"
try=1
while :; do
  "$tevanor_path" "$history" "$@" >&3 2>&4 3>&- 4>&-
  status=$?
  [ "$status" -eq 75 ] && [ "$try" -lt "$busy_tries" ] || break
  say "exit status 75: another run is working in $PWD; try $((try + 1)) of $busy_tries in $busy_wait s"
  sleep "$busy_wait"
  try=$((try + 1))
done
say "exit status $status"
exit "$status"
