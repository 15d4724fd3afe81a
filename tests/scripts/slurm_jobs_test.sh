#!/usr/bin/env bash
# The Slurm job script under a real Slurm: a controller and one node on this
# machine, started here with their own munged, configuration, state, spool,
# log directories and ports, and stopped here by pid at every end. Two
# storms of three frames run as per-frame job arrays over the storms,
# chained with aftercorr, and meanwhile
#   - storm b's frame 2 is requeued while tevanor is held in the middle of it,
#     after a job of the same frame has found the directory busy,
#   - storm a's frame 2 is submitted a second time (a plain job, afterok on
#     storm a's frame 1),
#   - storm a's frame 3 is requeued after it has finished (its rerun says so
#     in one line).
# Then every job of the forecast must have ended with status 0 (the job
# script's own refusals are checked first), and each storm's directory
# must hold byte for byte what the README's plain loop makes in another
# directory (the runs' .log and .err files aside). The jobs' threads follow
# their CPUs, or a thread setting of the submitting shell's.
#
# Then Slurm is made to forget finished jobs after 2 s (MinJobAge), and a
# third directory runs storm a's frames again while its frame 2 fails (its
# history file is missing): once Slurm has forgotten the failed job, the
# README's recipe for the dependant left waiting finds it gone, submits the
# frame again and points the dependant at the new job, and the directory
# ends as storm a's plain loop's.
#
#   bash tests/scripts/slurm_jobs_test.sh JOB_SCRIPT TEVANOR MAKE_SAMPLE_HISTORY FAULT_SHIM
#
# It needs root (the daemons) and skips (77) without it; Debian's slurm-wlm
# and munge are installed when missing.
set -uo pipefail
me=slurm_jobs_test
started=$SECONDS
if [ $# -ne 4 ]; then
  echo "usage: $me JOB_SCRIPT TEVANOR MAKE_SAMPLE_HISTORY FAULT_SHIM" >&2
  exit 2
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "$me: SKIPPED: it needs root, to start its own munged, slurmctld and slurmd"
  exit 77
fi
job_script=$(readlink -f "$1")
tevanor=$(readlink -f "$2")
make_sample_history=$(readlink -f "$3")
fault_shim=$(readlink -f "$4")

fail() {
  echo "$me: FAILED: $*" >&2
  exit 1
}

bash "$(dirname "$job_script")/install-deps.sh" slurm-wlm munge ||
  fail "cannot install slurm-wlm and munge"

# Nothing of a Slurm job this test may run in reaches the test's own jobs.
unset $(compgen -v SLURM_) 2>/dev/null
work=$(mktemp -d /tmp/tevanor-slurm.XXXXXX) || fail "cannot make a temporary directory"
work=$(readlink -f "$work")
chmod 755 "$work"  # munged wants its socket's directory open to all
mkdir -p "$work"/{munge,socket,state,spool,log,hist/a,hist/b,loop,jobs}
chmod 700 "$work/munge"
chmod 755 "$work/socket"
daemons=()  # "NAME PID" of each daemon started
node=tevanortest
held_pid=

# The daemons' logs and the jobs' outputs, for a failure's diagnosis.
show_logs() {
  local f logs=("$work/log/munged.out")
  for f in slurmctld slurmd; do  # a daemon's log file, or what it said before it had one
    [ -s "$work/log/$f.log" ] && logs+=("$work/log/$f.log") || logs+=("$work/log/$f.out")
  done
  for f in "${logs[@]}" "$work"/slurm-*.out "$work"/jobs/*/*.err; do
    [ -s "$f" ] || continue
    echo "--- ${f#"$work"/} (last lines)"
    tail -n 25 "$f"
  done
}

daemon_alive() { kill -0 "$1" 2>/dev/null; }

# The pids of the processes working in the test's directory or a storm's:
# the jobs' (each job's slurmstepd too), not the daemons', which work in /.
job_processes() {
  local p d
  for p in /proc/[0-9]*; do
    for d in "$work" "$work"/jobs/*/; do
      if [ "$p/cwd" -ef "$d" ]; then
        echo "${p#/proc/}"
        break
      fi
    done
  done
}

# Cancels what is left of the jobs, then stops the daemons, each by its pid
# and in the reverse order of their start, at every end of the test.
stop_all() {
  local status=$? i pid
  trap - EXIT
  if [ ${#daemons[@]} -ge 2 ] && daemon_alive "${daemons[1]#* }"; then
    scancel --quiet --user=root 2>/dev/null
    for ((i = 0; i < 150; i++)); do
      [ -z "$(squeue -h -o %i 2>/dev/null)" ] && break
      sleep 0.2
    done
  fi
  # A run still held in the middle of its frame (the test failed before
  # its requeue) ends with its job; if it has not, it is ended here.
  if [ -n "$held_pid" ] && [ "$(readlink "/proc/$held_pid/exe" 2>/dev/null)" = "$tevanor" ]; then
    kill -KILL "$held_pid" 2>/dev/null
  fi
  # A job's processes (its slurmstepd too) work in the test's directory,
  # and may outlast the job's end by a moment.
  cd / || exit 1
  for ((i = 0; i < 150; i++)); do
    [ -z "$(job_processes)" ] && break
    sleep 0.2
  done
  if [ -n "$(job_processes)" ]; then
    echo "$me: FAILED: processes of the jobs left running: $(job_processes | tr '\n' ' ')" >&2
    status=1
  fi
  for ((i = ${#daemons[@]} - 1; i >= 0; i--)); do
    pid=${daemons[i]#* }
    kill -TERM "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  if [ "$status" -ne 0 ]; then
    show_logs >&2
    echo "$me: the test's files are kept in $work" >&2
  else
    rm -rf "$work"
  fi
  exit "$status"
}
trap stop_all EXIT
trap 'exit 130' INT TERM

# wait_for WHAT SECONDS COMMAND...: until COMMAND succeeds, while every
# daemon lives; fails the test after SECONDS.
wait_for() {
  local what=$1 limit=$2 end d
  shift 2
  end=$((SECONDS + limit))
  until "$@"; do
    for d in "${daemons[@]}"; do
      daemon_alive "${d#* }" || fail "${d% *} ended while waiting for $what"
    done
    [ "$SECONDS" -lt "$end" ] || fail "no $what after $limit s"
    sleep 0.2
  done
}

# start NAME COMMAND...: a daemon in the foreground of a background job.
start() {
  local name=$1
  shift
  (cd / && exec "$@") > "$work/log/$name.out" 2>&1 &
  daemons+=("$name $!")
}

# A TCP port below the ephemeral range that nothing on this machine listens on.
free_port() {
  local port
  while :; do
    port=$((20000 + RANDOM % 12000))
    [ "$port" = "${1-}" ] && continue
    (: < "/dev/tcp/127.0.0.1/$port") 2>/dev/null || break
  done
  echo "$port"
}

cd "$work" || fail "cannot enter $work"
mungekey --create --keyfile="$work/munge/munge.key" || fail "cannot make a munge key"
socket=$work/socket/munge.socket
start munged munged --foreground --socket="$socket" --key-file="$work/munge/munge.key" \
  --pid-file="$work/munge/munged.pid" --seed-file="$work/munge/munged.seed" \
  --log-file="$work/log/munged.log"
wait_for "munged" 30 eval 'munge --socket="$socket" --no-input > /dev/null 2>&1'

host=$(hostname -s)
ctld_port=$(free_port)
slurmd_port=$(free_port "$ctld_port")
cat > slurm.conf <<EOF
ClusterName=tevanortest
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
AuthType=auth/munge
CredType=cred/munge
# A requeued job may start again after cred_expire + 1 s (120 by default).
AuthInfo=socket=$socket,cred_expire=5
SlurmUser=root
SlurmdUser=root
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/state/slurmctld.pid
SlurmdPidFile=$work/spool/slurmd.pid
SlurmctldLogFile=$work/log/slurmctld.log
SlurmdLogFile=$work/log/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
MpiDefault=none
MailProg=/bin/true
SchedulerType=sched/backfill
SchedulerParameters=sched_interval=2,bf_interval=1
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
ReturnToService=2
# Finished jobs stay known, so that they can be requeued.
MinJobAge=3600
KillWait=5
SlurmdParameters=config_overrides
NodeName=$node NodeHostname=$host NodeAddr=127.0.0.1 CPUs=8 State=UNKNOWN
PartitionName=test Nodes=$node Default=YES MaxTime=INFINITE State=UP
EOF
export SLURM_CONF=$work/slurm.conf
start slurmctld slurmctld -D -f "$SLURM_CONF"
start slurmd slurmd -D -f "$SLURM_CONF" -N "$node"
wait_for "idle node" 60 eval '[ "$(sinfo -h -o %t 2>/dev/null)" = idle ]'

# Two storms' history files, one per frame, and their first guesses.
"$make_sample_history" -o hist/a/history.nc --frames 3 --per-frame --interval 180 \
  --storm-center hist/a/storm_center > /dev/null || fail "make_sample_history (storm a)"
"$make_sample_history" -o hist/b/history.nc --frames 3 --per-frame --interval 180 \
  --storm-lat 21 --storm-lon -71 --vmax 40 --storm-center hist/b/storm_center > /dev/null ||
  fail "make_sample_history (storm b)"
# The sigma, swath and cylinder products and the surface layer, as two
# Atlantic storms, 09 and 10.
declare -A arguments=(
  [a]="1 0 0 1 0 1 0 0 0 0 1 1 L 09 2024091000 10.0 20.0 0.8 0.1 0 300.0 0 0 TEVA 0 0 0 3"
  [b]="1 0 0 1 0 1 0 0 0 0 1 1 L 10 2024091000 10.0 20.0 0.8 0.1 0 300.0 0 0 TEVA 0 0 0 3")

# The README's plain loop, one directory per storm.
for storm in a b; do
  mkdir "loop/$storm" "jobs/$storm"
  cp "hist/$storm/storm_center" "loop/$storm/"
  cp "hist/$storm/storm_center" "jobs/$storm/"
  read -ra args <<< "${arguments[$storm]}"
  (
    cd "loop/$storm" || exit 1
    files=("$work/hist/$storm"/history.nc_*)
    for file in "${files[@]}"; do
      "$tevanor" "$file" "${args[@]}" >> "$(basename "$file").log" 2>> "$(basename "$file").err" || exit 1
    done
  ) || fail "the plain loop of storm $storm: $(cat "loop/$storm"/*.err)"
done
loop_done=$SECONDS

# tevanor, held in the middle of storm b's frame 2 on its first attempt: at
# the sync of its first data file, with the frame's journal still there.
cat > hold_b2 <<EOF
#!/bin/bash
if [ "\${SLURM_RESTART_COUNT:-0}" = 0 ] && [ "\$(pwd -P)" = "$work/jobs/b" ]; then
  echo \$\$ > "$work/held.pid"
  exec env LD_PRELOAD="$fault_shim" TEVANOR_FAULT=fdatasync:sigma_lev.dat:1:stop "$tevanor" "\$@"
fi
exec "$tevanor" "\$@"
EOF
chmod +x hold_b2

# One task file per frame: line 1 storm a, line 2 storm b.
for frame in 1 2 3; do
  for storm in a b; do
    echo "jobs/$storm hist/$storm/history.nc_00$frame ${arguments[$storm]}"
  done > "frame_$frame.tasks"
done
export TEVANOR=$tevanor TEVANOR_BUSY_WAIT=1 TEVANOR_BUSY_TRIES=300

# The job script's own refusals, run as Slurm runs it: 127 and the reason.
echo jobs/a > short.tasks
refusals=(
  "TEVANOR=$work/none|jobs/a hist/a/history.nc_001 1|no program \"$work/none\" (set TEVANOR to tevanor's path)"
  "SLURM_ARRAY_TASK_ID=3|--tasks frame_1.tasks|the task file \"frame_1.tasks\" has no line 3"
  "SLURM_ARRAY_TASK_ID=1|--tasks short.tasks|line 1 of the task file \"short.tasks\" does not hold RUN_DIR HISTORY_FILE ARGUMENT..."
  "SLURM_ARRAY_TASK_ID=|--tasks frame_1.tasks|--tasks needs a job array with task indexes from 1 (this job's index: \"\")"
  "TEVANOR=$tevanor|jobs/none hist/a/history.nc_001 1|cannot enter the run directory \"jobs/none\""
)
for refusal in "${refusals[@]}"; do
  IFS='|' read -r setting words want <<< "$refusal"
  read -ra words <<< "$words"
  said=$(env "$setting" bash "$job_script" "${words[@]}" 2>&1 > /dev/null)
  status=$?
  [ "$status" = 127 ] && [ "$said" = "tevanor_frame: $want" ] ||
    fail "the job script with $setting and ${words[*]}: status $status, said \"$said\"; wanted 127, \"tevanor_frame: $want\""
done
# The runtime shows the threads' settings on tevanor's error stream (NAME.err).
f1=$(OMP_DISPLAY_ENV=verbose sbatch --parsable --array=1-2 "$job_script" --tasks frame_1.tasks) ||
  fail "sbatch frame 1"
f2=$(TEVANOR=$work/hold_b2 sbatch --parsable --array=1-2 --dependency=aftercorr:"$f1" \
  "$job_script" --tasks frame_2.tasks) || fail "sbatch frame 2"
# A thread count of the submitting shell's reaches the job (sbatch --export=ALL).
f3=$(OMP_NUM_THREADS=3 OMP_DISPLAY_ENV=verbose sbatch --parsable --array=1-2 \
  --dependency=aftercorr:"$f2" "$job_script" --tasks frame_3.tasks) || fail "sbatch frame 3"
read -ra args <<< "${arguments[a]}"
again=$(sbatch --parsable --dependency=afterok:"${f1}_1" "$job_script" jobs/a hist/a/history.nc_002 \
  "${args[@]}") || fail "sbatch storm a's frame 2 again"

held() {
  [ -s held.pid ] && held_pid=$(cat held.pid) &&
    grep -q '^State:[[:space:]]*T' "/proc/$held_pid/status" 2>/dev/null
}
wait_for "held run of storm b's frame 2" 120 held
[ -e jobs/b/tevanor.journal ] || fail "storm b's frame 2 is held, but it has no journal"
# While it is held, a job of the same frame finds the directory busy (75),
# tries once more and ends with 75, Slurm's exit code of the job.
read -ra args <<< "${arguments[b]}"
busy=$(TEVANOR_BUSY_TRIES=2 TEVANOR_BUSY_WAIT=0 sbatch --parsable --wait "$job_script" jobs/b \
  hist/b/history.nc_002 "${args[@]}")
status=$?
[ "$status" = 75 ] || fail "a job of a frame another run is working on ended with $status, not 75"
scontrol show job -o "$busy" | grep -q ' ExitCode=75:0 ' || fail "Slurm's exit code of job $busy is not 75"
grep -qxF "tevanor_frame: exit status 75: another run is working in $work/jobs/b; try 2 of 2 in 0 s" \
  "slurm-$busy.out" || fail "slurm-$busy.out does not say that the job tries again"
# Slurm continues a requeued job's processes (SIGCONT) before it ends them
# (SIGTERM), and the held run could finish its frame in between. A SIGTERM
# sent while it is stopped waits for that SIGCONT: the run ends where it is.
kill -TERM "$held_pid" || fail "cannot signal the held run $held_pid"
scontrol requeue "${f2}_2" || fail "scontrol requeue ${f2}_2 (a running frame)"

# No job left; a job held by a failed frame's dependency fails the test.
no_jobs() {
  local jobs
  jobs=$(squeue -h -o '%i %r') || return 1
  if grep -q DependencyNeverSatisfied <<< "$jobs"; then
    fail "jobs waiting on a frame that failed: $(grep DependencyNeverSatisfied <<< "$jobs" | tr '\n' ' ')"
  fi
  [ -z "$jobs" ]
}
wait_for "end of the forecast's jobs" 300 no_jobs
scontrol requeue "${f3}_1" || fail "scontrol requeue ${f3}_1 (a finished frame)"
wait_for "end of the requeued finished frame" 120 no_jobs
slurm_done=$SECONDS

# Every job, and each array task, ended with status 0; the two requeued
# tasks ran twice, and their job outputs (opened to append) kept both runs.
failures=()
for job in "$f1" "$f2" "$f3" "$again"; do
  while read -r line; do
    id=$(grep -o 'JobId=[0-9]*' <<< "$line")
    task=$(grep -o 'ArrayTaskId=[0-9]*' <<< "$line")
    grep -q 'JobState=COMPLETED .*ExitCode=0:0' <<< "$line" ||
      failures+=("${id} ${task}: $(grep -o 'JobState=[A-Z_]*\|ExitCode=[0-9:]*' <<< "$line" | tr '\n' ' ')")
  done < <(scontrol show job -o "$job")
done
[ ${#failures[@]} -eq 0 ] || fail "jobs that did not end with status 0: ${failures[*]}"
for task in "${f2}_2" "${f3}_1"; do
  scontrol show job -o "$task" | grep -q 'Restarts=1 ' || fail "$task was not run again"
  out=slurm-$task.out
  grep -q 'restart 0: ' "$out" && grep -q 'restart 1: ' "$out" ||
    fail "$out does not hold both runs of $task"
done

# The threads' settings each run of a frame started with, as the runtime shows them.
threads_shown() {
  grep -E "^  (OMP_NUM_THREADS|OMP_WAIT_POLICY|GOMP_SPINCOUNT) = " "$1" | sed 's/^ *//' | sort -u |
    paste -sd ';'
}
# Each line: a frame's NAME.err | the job's output file | the threads it
# names | the settings shown.
thread_cases=(
  "jobs/a/history.nc_001.err|slurm-${f1}_1.out|2|GOMP_SPINCOUNT = '3000';OMP_NUM_THREADS = '2';OMP_WAIT_POLICY = 'PASSIVE'"
  "jobs/b/history.nc_003.err|slurm-${f3}_2.out|3|GOMP_SPINCOUNT = '3000';OMP_NUM_THREADS = '3';OMP_WAIT_POLICY = 'PASSIVE'"
)
check_threads() {
  local thread_case err out count settings
  for thread_case in "$@"; do
    IFS='|' read -r err out count settings <<< "$thread_case"
    grep -q ", $count threads\$" "$out" || fail "$out does not name $count threads: $(grep restart "$out")"
    [ "$(threads_shown "$err")" = "$settings" ] ||
      fail "the runs of $err started their threads with \"$(threads_shown "$err")\", not \"$settings\""
  done
}
check_threads "${thread_cases[@]}"
restored='tevanor: the frame 2024-09-10_03:00:00 of an earlier run did not finish; its output files are restored from "tevanor.journal" to their state before it'
grep -qxF "$restored" jobs/b/history.nc_002.err ||
  fail "the rerun of storm b's frame 2 did not restore the held run's files"

# The rerun of the finished frame said in one line that the frame is there.
said=$(grep -c '^tevanor: .*2024-09-10_06:00:00' jobs/a/history.nc_003.err)
[ "$said" = 1 ] || fail "the requeued finished frame said $said lines with its stamp, not 1"

# Each storm's directory as the plain loop's, byte for byte.
for storm in a b; do
  diff -r --exclude='*.log' --exclude='*.err' "loop/$storm" "jobs/$storm" >&2 ||
    fail "storm $storm's directory under Slurm differs from the plain loop's"
done
checks_done=$SECONDS

# The recipe for a dependant of a failed frame after Slurm has forgotten the
# failed job. Storm a's frames run again in jobs/c, as per-frame arrays of
# one task, with a wait setting of the submitting shell's; frame 2's history
# file is missing when its job runs (status 1).
sed -i 's/^MinJobAge=.*/MinJobAge=2/' slurm.conf && scontrol reconfigure ||
  fail "cannot make Slurm forget finished jobs after 2 s"
mkdir jobs/c
cp hist/a/storm_center jobs/c/
for frame in 1 2 3; do
  echo "jobs/c hist/a/history.nc_00$frame ${arguments[a]}" > "c_$frame.tasks"
done
mv hist/a/history.nc_002 hist/a/history.nc_002.away || fail "cannot move storm a's frame 2 away"
submit_c() { OMP_WAIT_POLICY=active OMP_DISPLAY_ENV=verbose sbatch --parsable --array=1 "$@"; }
c1=$(submit_c "$job_script" --tasks c_1.tasks) || fail "sbatch storm c's frame 1"
c2=$(submit_c --dependency=aftercorr:"$c1" "$job_script" --tasks c_2.tasks) || fail "sbatch storm c's frame 2"
c3=$(submit_c --dependency=aftercorr:"$c2" "$job_script" --tasks c_3.tasks) || fail "sbatch storm c's frame 3"
failed_job_forgotten() {
  ! scontrol show job "${c2}_1" > /dev/null 2>&1 &&
    squeue -h -o %r -j "$c3" 2> /dev/null | grep -qx DependencyNeverSatisfied
}
wait_for "storm c's frame 2 failed and forgotten, its dependant waiting" 120 failed_job_forgotten
grep -qxF "tevanor_frame: exit status 1" "slurm-${c2}_1.out" || fail "storm c's frame 2 did not end with 1"
grep -qF "tevanor: the history file \"$work/hist/a/history.nc_002\" cannot be opened: " \
  jobs/c/history.nc_002.err || fail "storm c's frame 2 did not fail for its missing history file"
mv hist/a/history.nc_002.away hist/a/history.nc_002 || fail "cannot move storm a's frame 2 back"

# The recipe, as the README gives it for an array task.
failed=${c2}_1 dependant=${c3}_1
if scontrol show job "$failed" > /dev/null 2>&1 && scontrol requeue "$failed"; then
  again=$failed
else
  new=$(submit_c "$job_script" --tasks c_2.tasks) || fail "sbatch storm c's frame 2 again"
  again=${new}_1
fi
[ "$again" != "$failed" ] || fail "the recipe found the forgotten job $failed, and requeued it"
scontrol update JobId="$dependant" Dependency=afterok:"$again" ||
  fail "scontrol update JobId=$dependant Dependency=afterok:$again"
wait_for "end of storm c's jobs" 120 eval '[ -z "$(squeue -h -o %i 2> /dev/null)" ]'
for out in "slurm-$again.out" "slurm-$dependant.out"; do
  grep -qxF "tevanor_frame: exit status 0" "$out" || fail "$out does not end with status 0: $(tail -n 3 "$out")"
done
check_threads "jobs/c/history.nc_003.err|slurm-$dependant.out|2|GOMP_SPINCOUNT = '30000000000';OMP_NUM_THREADS = '2';OMP_WAIT_POLICY = 'ACTIVE'"
diff -r --exclude='*.log' --exclude='*.err' loop/a jobs/c >&2 ||
  fail "storm c's directory after the recipe differs from storm a's plain loop's"
echo "$me: passed in $((SECONDS - started)) s (plain loops $((loop_done - started)) s," \
  "Slurm jobs $((slurm_done - loop_done)) s, the recipe $((SECONDS - checks_done)) s)"
