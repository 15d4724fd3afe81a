#!/usr/bin/env bash
# Installs the Debian packages the project needs, when any is missing, with
# their dependencies only: no recommended packages (CDO's would bring in a
# Python stack the project never uses).
#
# Another installation (a fresh machine's own updates, say) holds the
# package manager's locks while it works; this script then waits for them,
# up to lock_wait_limit seconds in all, and says so once in each wait.
set -euo pipefail
packages=(g++ cmake ninja-build pkg-config libnetcdf-dev netcdf-bin libgtest-dev "$@")

readonly lock_wait_limit=300  # seconds
# dpkg's and apt's locks, each an fcntl lock on the whole file. apt-get's
# DPkg::Lock::Timeout waits for the first two only (an install's); an
# update's lists lock and a download's archives lock make it fail at once.
readonly package_manager_locks=(/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock
  /var/lib/apt/lists/lock /var/cache/apt/archives/lock)

# True while a process holds a lock on one of the lock files. The locks are
# found in /proc/locks by inode number alone: the device number it shows
# differs from the file's on stacked file systems (overlayfs).
lock_held() {
  local inodes=() file
  for file in "${package_manager_locks[@]}"; do
    [ -e "$file" ] && inodes+=("$(stat -c %i "$file")")
  done
  [ ${#inodes[@]} -gt 0 ] || return 1
  # A line: "N: TYPE MODE ACCESS PID MAJOR:MINOR:INODE START END"; a waiter's
  # has "->" after N:, and its holder has a line of its own.
  awk -v inodes=" ${inodes[*]} " '
    $2 != "->" { n = split($6, id, ":"); if (index(inodes, " " id[n] " ")) held = 1 }
    END { exit !held }' /proc/locks 2>/dev/null
}

# The end of the wait for the locks, counted from the first wait.
deadline=
wait_left() {
  local left=$((${deadline:-$((SECONDS + lock_wait_limit))} - SECONDS))
  echo $((left > 0 ? left : 0))
}

# Returns once no process holds the locks; ends the script when they are
# still held at the deadline.
wait_for_locks() {
  lock_held || return 0
  deadline=${deadline:-$((SECONDS + lock_wait_limit))}
  echo "Waiting for the package manager's lock, held by another installation (up to $(wait_left) s)"
  while lock_held; do
    if [ "$(wait_left)" -eq 0 ]; then
      echo "install-deps.sh: the package manager's lock is still held by another installation" \
        "after $lock_wait_limit s; run this again once it has finished" >&2
      exit 1
    fi
    sleep 1
  done
}

# apt-get ARGUMENT... once the locks are free. When it fails while a lock is
# held, another installation took it first: it waits and runs it again.
apt_get() {
  local status
  while :; do
    wait_for_locks
    status=0
    apt-get -o DPkg::Lock::Timeout="$(wait_left)" "$@" || status=$?
    [ "$status" -ne 0 ] && lock_held && [ "$(wait_left)" -gt 0 ] || return "$status"
  done
}

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt_get update -qq
  apt_get install -y -qq --no-install-recommends "${missing[@]}"
fi
